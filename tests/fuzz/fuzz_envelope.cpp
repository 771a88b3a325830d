// Every reply of the service comes in one JSON envelope, and the server
// settings are read from its variables. Any bytes are read without harm; a
// reply is read when and only when it is JSON; an error code the service
// writes as a whole number, or as the text of one, is that number, so that a
// refusal is never read as a success; every variable reads back as sent, and a
// setting is taken only from a text.
#include "FuzzSupport.h"

#include "ServerResponse.h"
#include "ServerSettings.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <climits>
#include <cmath>

namespace {

const char *const SettingKeys[] = {
    "enable_contest_timing_statistics", "enable_statistics", "enable_chat",
    "app_update_check_interval", "userdata_update_interval", "delay_before_autoconnexion",
    "disable_server_scripts_usage", "use_autofill_button", "use_autofill_disabling_rules",
    "quiet_autofill_disabling_rules", "autofill_tries_limit", "autofill_tries_reset_interval"};

// The error code as the service means it, when it is a whole number.
bool wholeError(const QJsonValue &value, int *code)
{
    double number = 0;
    bool isNumber = value.isDouble();
    if (isNumber)
        number = value.toDouble();
    else if (value.isString())
        number = value.toString().trimmed().toDouble(&isNumber);
    if (!isNumber || std::trunc(number) != number || number < INT_MIN || number > INT_MAX)
        return false;
    *code = int(number);
    return true;
}

void checkSetting(const ServerResponse &response, const QString &key)
{
    const QString text = response.getCustomVariable(key).toString();
    bool flag = false;
    FUZZ_CHECK(ServerSettings::getConfig(response, key, flag) == !text.isEmpty(), key);
    FUZZ_CHECK(flag == (text == QLatin1String("true")), key);
    uint number = 12345;
    FUZZ_CHECK(ServerSettings::getConfig(response, key, number) == !text.isEmpty(), key);
    FUZZ_CHECK(number == (text.isEmpty() ? 12345u : text.toUInt()), key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    ServerResponse response;
    const ServerResponse::ParseResult result = response.parse(bytes);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (bytes.isEmpty()) {
        FUZZ_CHECK(result == ServerResponse::EmptyResponse, QString());
        return 0;
    }
    FUZZ_CHECK((result == ServerResponse::Parsed) == (error.error == QJsonParseError::NoError),
               QString::fromLatin1(bytes.toHex()));
    if (result != ServerResponse::Parsed) {
        FUZZ_CHECK(result == ServerResponse::InvalidJson && !response.getLastError().isEmpty(), QString());
        return 0;
    }

    const QJsonObject envelope = document.object();
    int code = 0;
    if (wholeError(envelope.value(QLatin1String("ERROR")), &code))
        FUZZ_CHECK(response.getError() == code, QString::fromUtf8(bytes));
    const QJsonValue message = envelope.value(QLatin1String("MESSAGE"));
    FUZZ_CHECK(response.getMessage() == (message.isString() ? message.toString() : QString()), QString());

    const QJsonObject variables = envelope.value(QLatin1String("CUSTOM_VARIABLES")).toObject();
    for (auto variable = variables.constBegin(); variable != variables.constEnd(); ++variable) {
        FUZZ_CHECK(response.getCustomVariable(variable.key()) == variable.value(), variable.key());
        checkSetting(response, variable.key());
    }
    for (const char *key : SettingKeys)
        checkSetting(response, QLatin1String(key));
    return 0;
}
