#ifndef SECRETMASK_H
#define SECRETMASK_H

#include "SecretMatcher.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QUrl;

// Hides the member's secrets in anything that leaves the process as text: the
// message log, "debug.log" and the error reports sent to the service. The
// authentication key and the passwords travel as query or form variables and
// as members of the service's replies, so masking works on names: any value
// whose name says password or key is replaced, whatever it is.
class SecretMask
{
public:
    SecretMask() = delete;

    // The fixed mask, whatever the length of the secret (even when empty).
    static QString mask();

    // True for a name that says password or key, in any case and however
    // its words are joined: "auth_key", "authkey", "apiKey", "auth_keys",
    // "key", "password", "pwd", "pwd_clear", "pwd_check[]",
    // "ctl00$txtMotDePasse", "mdp"... Words that merely end in "key"
    // ("monkey", "hotkey") and a lone "keys" (a list of names) are no secret's.
    static bool isSecretName(const QString &name);

    // The value to show for a variable: the mask for a secret, else the value.
    static QString maskValue(const QString &name, const QString &value);

    // An address as text, with the password of its user part and the values
    // of its secret query items masked, and the other values masked as free
    // text (one may quote an address that holds a secret).
    static QString maskUrl(const QUrl &url);

    // Free text (an error string, a form body, a log line, a reply quoted
    // whole, the toolkit's print of a map) with every secret value masked:
    // - "name=value" whose name is a secret's, up to the next '&', white
    //   space, quote or end of text (in text written for HTML, up to the
    //   "&amp;" before the next variable: its characters' references belong
    //   to the value); also inside an address quoted as a value, its
    //   separators percent-encoded once or more;
    // - a JSON member ("name": value) whose name is a secret's, its value
    //   (text, number, object or list) replaced by the mask as a JSON text, so
    //   that a JSON text stays JSON;
    // - a printed pair ("name", value) whose name is a secret's;
    // - a member of a record that PHP or xdebug dumped ("[name] => value",
    //   "["name"]=> string(5) "value"", "'name' => 'value'", "'name' =>
    //   string 'value' (length=5)", "public $name =>"), a nested array or
    //   object whole, and the length of a text with the text;
    // - the password of an address's user part.
    // A text without any of these comes out unchanged.
    static QString maskText(const QString &text);

    // Free text that may quote the given address (the toolkit's network error
    // strings do): the address is first replaced by its masked form, so that a
    // secret holding spaces or quotes is hidden whole.
    static QString maskText(const QString &text, const QUrl &url);

    // Known secrets shorter than this, in characters, are masked only where
    // a name says they are secrets (after "pwd=", as a JSON member
    // "password"), never by value: a year, a postal code or a letter would
    // be masked wherever a line or a page holds it.
    static constexpr int ShortestMatchedSecret = 6;
    // The one place that says which known secrets are looked for by value,
    // in the log as in what the disk cache judges.
    static bool isMatchedByValue(const QString &secret);

    // Free text that may hold the member's known secrets anywhere: each is
    // hidden whole wherever it appears, written in any of the forms that
    // SecretMatcher reads (as itself, percent- or form-encoded, escaped in a
    // quoted text, as HTML references...), before variables are masked by
    // name. Masking by name first would stop a value at its first blank and
    // leave the rest of a known secret in clear; a secret's name that a
    // known secret is written into has its value masked with it.
    static QString maskKnownSecrets(const QString &text, const QStringList &secrets);

    // Places of a text, as [start, end), that its writer did not write.
    using Cuts = QVector<QPair<int, int>>;

    // The same, for a text joined from pieces that one writer wrote one after
    // the other (a page's log lines quoted in one report): a known secret
    // may run from one piece into the next, across what the joining put
    // between them (the cuts, which stay as they are).
    static QString maskKnownSecrets(const QString &text, const QStringList &secrets, Cuts cuts);

    // The start of the masked text, at most `length` characters: a text is
    // masked before it is cut, so that a secret across the cut leaves no
    // piece of itself.
    static QString maskAndCut(const QString &text, const QStringList &secrets, int length);

    // Whether text holds one of the known secrets, in any of the written
    // forms that maskKnownSecrets hides.
    static bool holdsKnownSecret(const QString &text, const QStringList &secrets);

    // The same for a body as a page or a reply sent it, whatever it says of
    // its encoding: read in every way the engine may decode it
    // (SecretBodyScan).
    static bool holdsKnownSecret(const QByteArray &bytes, const QStringList &secrets);

    // The one finder of the secrets that are looked for by value, in a text
    // or in bytes, shared by every thread and kept for the lists of secrets
    // last in use.
    static std::shared_ptr<const SecretMatcher>
    matcherFor(const QStringList &secrets, SecretMatcher::Reading reading = SecretMatcher::Reading::Text);
};

#endif // SECRETMASK_H
