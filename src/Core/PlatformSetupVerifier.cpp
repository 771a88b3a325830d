/*
 * Decides whether a setup file may run. On Windows the file must carry a signature the system's
 * trust check accepts, the running program must carry one too, and the certificates of both files'
 * first signers must compare equal. isTrusted runs these checks in that order and logs the first
 * that fails. On other platforms every path is refused.
 */
#include "PlatformSetupVerifier.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

#ifdef Q_OS_WIN

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>
#include <vector>

namespace {

std::wstring nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The whole chain is checked for revocation except its root, as the system's
// own download checks do.
bool hasValidSignature(const std::wstring &path)
{
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();

    WINTRUST_DATA trustData = {};
    trustData.cbStruct = sizeof(trustData);
    trustData.dwUIChoice = WTD_UI_NONE;
    trustData.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    trustData.dwUnionChoice = WTD_CHOICE_FILE;
    trustData.pFile = &fileInfo;
    // VERIFY opens verification state that the CLOSE call below releases; the result of the second
    // call is not needed.
    trustData.dwStateAction = WTD_STATEACTION_VERIFY;
    trustData.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);
    const LONG status = WinVerifyTrust(noWindow, &action, &trustData);

    trustData.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(noWindow, &action, &trustData);
    // Any status other than success is a refusal, whether the file is unsigned, revoked or
    // untrusted.
    return status == ERROR_SUCCESS;
}

// The certificate of the file's first signer, or null. The caller frees it
// with CertFreeCertificateContext.
PCCERT_CONTEXT getSignerCertificate(const std::wstring &path)
{
    DWORD encoding = 0;
    DWORD contentType = 0;
    DWORD formatType = 0;
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    // Reads only a signature embedded in the file; a file without one fails here and gives null.
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(),
                          CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY,
                          0, &encoding, &contentType, &formatType, &store, &message, nullptr))
        return nullptr;

    PCCERT_CONTEXT certificate = nullptr;
    DWORD size = 0;
    // The first call asks only for the size of signer 0's info, and the second fills a buffer of
    // that size.
    if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size > 0) {
        std::vector<BYTE> buffer(size);
        if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
            const auto *signer = reinterpret_cast<const CMSG_SIGNER_INFO *>(buffer.data());
            // The signer's issuer and serial number pick its certificate out of the file's own
            // store.
            CERT_INFO wanted = {};
            wanted.Issuer = signer->Issuer;
            wanted.SerialNumber = signer->SerialNumber;
            certificate = CertFindCertificateInStore(store, encoding, 0, CERT_FIND_SUBJECT_CERT,
                                                     &wanted, nullptr);
        }
    }
    CryptMsgClose(message);
    // The store stays alive as long as the certificate found in it.
    CertCloseStore(store, 0);
    return certificate;
}

bool isSameSigner(const std::wstring &first, const std::wstring &second)
{
    PCCERT_CONTEXT firstCertificate = getSignerCertificate(first);
    PCCERT_CONTEXT secondCertificate = getSignerCertificate(second);
    // Both certificates must be found, and CertCompareCertificate then compares their issuer and
    // serial number.
    const bool same = firstCertificate && secondCertificate
                      && CertCompareCertificate(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                                firstCertificate->pCertInfo,
                                                secondCertificate->pCertInfo);
    if (firstCertificate)
        CertFreeCertificateContext(firstCertificate);
    if (secondCertificate)
        CertFreeCertificateContext(secondCertificate);
    return same;
}

} // namespace

bool PlatformSetupVerifier::isTrusted(const QString &path) const
{
    const std::wstring setup = nativePath(path);
    // The running program's own file, whose signer is the publisher the setup file must match.
    const std::wstring self = nativePath(QCoreApplication::applicationFilePath());
    if (!hasValidSignature(setup)) {
        qWarning() << "[" << Q_FUNC_INFO << "] No valid signature on " << path;
        return false;
    }
    // A program that is not signed itself cannot vouch for any publisher.
    if (!hasValidSignature(self)) {
        qWarning() << "[" << Q_FUNC_INFO << "] The running program has no valid signature !";
        return false;
    }
    if (!isSameSigner(setup, self)) {
        qWarning() << "[" << Q_FUNC_INFO << "] " << path << " is not signed by this program's publisher !";
        return false;
    }
    return true;
}

#else

// With no signature check available, every path is refused.
bool PlatformSetupVerifier::isTrusted(const QString &path) const
{
    qWarning() << "[" << Q_FUNC_INFO << "] No code-signature check on this platform, " << path
               << " is not trusted !";
    return false;
}

#endif
