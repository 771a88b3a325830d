/*
 * A window for correcting how the forms detector classified one field of a contest page, and for
 * reporting both the detector's guesses and the correction to the service. setContestData loads an
 * analysis and posts every field, each with its best purpose and that detection's links, to the
 * mismatch-init page. slot_openDialog then picks one field by frame, form and field position,
 * fills the editor and preselects the guessed purpose, whose editor page pageFor chooses. On
 * validation the purpose, the delays and the keys read by readCorrection go into the same members
 * getFieldJSON reads, and one JSON object is posted to the fix-report page. m_reply allows one
 * request at a time: send sets it, and slot_processServerResponse clears it and emits sig_reported
 * with the outcome of either request.
 */
#include "MismatchReporter.h"

#include "Dialogs.h"
#include "FieldPurpose.h"
#include "ServerRequest.h"
#include "ServerResponse.h"

#include <QComboBox>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QStackedLayout>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// One combo box row: the French label shown and the FieldPurpose value kept as the item's data; 0
// marks the "choose" placeholder row.
struct Entry {
    const char *label;
    int purpose;
};

// Row order is the order of m_purposeBox. The placeholder stays at row 0 because slot_validate
// refuses index 0 and clear() resets to it.
const Entry kPurposes[] = {
    {"Choisir le type ...", 0},
    {"Ce champ ne doit pas être utilisé", FieldPurpose::Useless},
    {"Personnalisé", FieldPurpose::Custom},
    {"Execution d'un code javascript", FieldPurpose::Javascript},
    {"Civilité", FieldPurpose::Sexe},
    {"Prénom", FieldPurpose::FirstName},
    {"Nom de famille", FieldPurpose::LastName},
    {"Nom (Pseudo)", FieldPurpose::Name},
    {"Naissance (Date complète)", FieldPurpose::BirthDate},
    {"Naissance (jour)", FieldPurpose::BirthDay},
    {"Naissance (Mois)", FieldPurpose::BirthMonth},
    {"Naissance (Année)", FieldPurpose::BirthYear},
    {"Age", FieldPurpose::Age},
    {"Adresse postale complète", FieldPurpose::AddressFull},
    {"Nom de la rue", FieldPurpose::AddressRoad},
    {"Numéro de rue", FieldPurpose::AddressNumber},
    {"Numéro de boîte", FieldPurpose::AddressBoxNumber},
    {"Ville", FieldPurpose::City},
    {"Code postal", FieldPurpose::PostalCode},
    {"Région", FieldPurpose::Region},
    {"Pays", FieldPurpose::Country},
    {"Adresse email", FieldPurpose::Email},
    {"Numéro de téléphone", FieldPurpose::Phone},
    {"Préfix téléphonique", FieldPurpose::PhonePrefix},
    {"Question subsidiaire", FieldPurpose::Random},
    {"Réponses", FieldPurpose::Answer},
    {"Login générique", FieldPurpose::DefaultLogin},
    {"Mot de passe générique", FieldPurpose::DefaultPassword},
};

// The member's values that a custom text can name.
const Entry kTags[] = {
    {"Choisir ...", 0},
    {"Civilité", FieldPurpose::Sexe},
    {"Prénom", FieldPurpose::FirstName},
    {"Nom de famille", FieldPurpose::LastName},
    {"Nom (Pseudo)", FieldPurpose::Name},
    {"Naissance (Jour)", FieldPurpose::BirthDay},
    {"Naissance (Mois)", FieldPurpose::BirthMonth},
    {"Naissance (Année)", FieldPurpose::BirthYear},
    {"Age", FieldPurpose::Age},
    {"Nom de la rue", FieldPurpose::AddressRoad},
    {"Numéro de rue", FieldPurpose::AddressNumber},
    {"Numéro de boîte", FieldPurpose::AddressBoxNumber},
    {"Ville", FieldPurpose::City},
    {"Code postal", FieldPurpose::PostalCode},
    {"Région", FieldPurpose::Region},
    {"Pays", FieldPurpose::Country},
    {"Adresse email", FieldPurpose::Email},
    {"Numéro de téléphone", FieldPurpose::Phone},
    {"Préfix téléphonique", FieldPurpose::PhonePrefix},
    {"Question subsidiaire", FieldPurpose::Random},
    {"Login générique", FieldPurpose::DefaultLogin},
    {"Mot de passe générique", FieldPurpose::DefaultPassword},
};

// Editor pages, by index in the stack.
enum EditorPage {
    // Values are positions in m_editorPages, so they must follow the order of the addEditorPage
    // calls in buildWindow; NothingPage is the empty first page.
    NothingPage = 0,
    CivilityPage,
    CountryPage,
    CivilityKeysPage,
    CountryKeysPage,
    CustomTextPage,
    CheckAnswerPage,
    CustomOptionPage
};

const QSize kWindowSize(600, 500);

// Radio buttons and checkboxes share one editor page and one way of reading the correction.
bool isBoolean(FieldType type)
{
    return type == FieldType::RADIO || type == FieldType::CHECKBOX;
}

// Picks the editor page for a purpose and a field type. Examples: Sexe on a SELECT gives
// CivilityKeysPage; Custom on a CHECKBOX gives CheckAnswerPage; Custom on any type that is neither
// boolean nor SELECT, TEXT included, gives CustomTextPage; Javascript gives CustomTextPage
// whatever the type; every other purpose gives NothingPage.
EditorPage pageFor(int purpose, FieldType type)
{
    switch (purpose) {
    case FieldPurpose::Sexe:
        return isBoolean(type) ? CivilityPage : type == FieldType::SELECT ? CivilityKeysPage : NothingPage;
    case FieldPurpose::Country:
        return isBoolean(type) ? CountryPage : type == FieldType::SELECT ? CountryKeysPage : NothingPage;
    case FieldPurpose::Javascript:
        return CustomTextPage;
    case FieldPurpose::Custom:
        return isBoolean(type) ? CheckAnswerPage : type == FieldType::SELECT ? CustomOptionPage : CustomTextPage;
    default:
        return NothingPage;
    }
}

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// Reads a delay in milliseconds; empty, non-numeric or negative text fails toUInt and counts as 0,
// so "250" gives 250 and "-5" gives 0.
uint delayOf(const QLineEdit *edit)
{
    bool ok = false;
    const uint delay = edit->text().toUInt(&ok, 10);
    return ok ? delay : 0;
}

// Returns the item's data, the key or code, not its visible label; a box with no items gives an
// empty string.
QString currentKey(const QComboBox *box)
{
    return box->currentData().toString();
}

} // namespace

MismatchReporter::MismatchReporter(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // Must run before the connects below, which use the widgets it creates.
    buildWindow();
    // activated is emitted only on a user's choice, not on setCurrentIndex, so slot_openDialog
    // calls slot_purposeSelected itself after preselecting a row.
    connect(m_purposeBox, QOverload<int>::of(&QComboBox::activated), this, &MismatchReporter::slot_purposeSelected);
    connect(m_tagBox, QOverload<int>::of(&QComboBox::activated), this, &MismatchReporter::slot_tagSelected);
    connect(m_validateButton, &QPushButton::pressed, this, &MismatchReporter::slot_validate);
    resize(kWindowSize);
}

MismatchReporter::~MismatchReporter()
{
    // The reply belongs to the shared access manager: nothing of it may reach
    // this object any more, and it must not outlive its use.
    if (m_reply) {
        // Disconnecting first keeps any finished() that abort may emit from reaching a slot of an
        // object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

// ---------------------------------------------------------------------------
// The window

QComboBox *MismatchReporter::newBox(const char *name)
{
    auto *box = new QComboBox(this);
    box->setObjectName(QLatin1String(name));
    return box;
}

QWidget *MismatchReporter::newLabel(const QString &labelText)
{
    return new QLabel(labelText, this);
}

// Each call appends one page to m_editorPages, so its index is the call count so far; an empty
// list makes the blank NothingPage. The stretch keeps the rows at the top.
void MismatchReporter::addEditorPage(const QList<QWidget *> &rows)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    for (QWidget *row : rows)
        layout->addWidget(row);
    layout->addStretch();
    m_editorPages->addWidget(page);
}

void MismatchReporter::buildWindow()
{
    m_purposeBox = newBox("m_purposeBox");
    for (const Entry &entry : kPurposes)
        m_purposeBox->addItem(QString::fromUtf8(entry.label), entry.purpose);

    // Civility data 0 is Madame and 1 is Monsieur, the same keys readCorrection writes for a
    // SELECT field.
    m_civilityBox = newBox("m_civilityBox");
    m_civilityBox->addItem(QStringLiteral("Madame"), 0);
    m_civilityBox->addItem(QStringLiteral("Monsieur"), 1);
    m_countryBox = newBox("m_countryBox");
    // The second member of each pair is the country code stored as item data; readCorrection uses
    // the same codes as link keys.
    const QList<QPair<QString, QString>> countries{{QStringLiteral("Belgique"), QStringLiteral("be")},
                                                   {QStringLiteral("Canada"), QStringLiteral("ca")},
                                                   {QStringLiteral("France"), QStringLiteral("fr")},
                                                   {QStringLiteral("Luxembourg"), QStringLiteral("lu")},
                                                   {QStringLiteral("Suisse"), QStringLiteral("ch")}};
    for (const auto &country : countries)
        m_countryBox->addItem(country.first, country.second);
    m_keyMonsieurBox = newBox("m_keyMonsieurBox");
    m_keyMadameBox = newBox("m_keyMadameBox");
    m_keyBelgiqueBox = newBox("m_keyBelgiqueBox");
    m_keyCanadaBox = newBox("m_keyCanadaBox");
    m_keySuisseBox = newBox("m_keySuisseBox");
    m_keyFranceBox = newBox("m_keyFranceBox");
    m_keyLuxembourgBox = newBox("m_keyLuxembourgBox");
    m_customText = new QTextEdit(this);
    m_customText->setObjectName(QStringLiteral("m_customText"));
    m_tagBox = newBox("m_tagBox");
    for (const Entry &entry : kTags)
        m_tagBox->addItem(QString::fromUtf8(entry.label), entry.purpose);
    m_checkAnswerBox = newBox("m_checkAnswerBox");
    // These data strings become custom_value as they are for a boolean field with the Custom
    // purpose.
    m_checkAnswerBox->addItem(QStringLiteral("Oui"), QStringLiteral("true"));
    m_checkAnswerBox->addItem(QStringLiteral("Non"), QStringLiteral("false"));
    m_customOptionBox = newBox("m_customOptionBox");

    auto *pagesHolder = new QWidget(this);
    m_editorPages = new QStackedLayout(pagesHolder);
    m_editorPages->setObjectName(QStringLiteral("m_editorPages"));
    const QString keyLabel = QStringLiteral("La clé correspondant à \"%1\"");
    // The eight calls below must keep the EditorPage order, from NothingPage to CustomOptionPage.
    addEditorPage({});
    addEditorPage({newLabel(QStringLiteral("Quel civilité ce champ représente t'il ?")), m_civilityBox});
    addEditorPage({newLabel(QStringLiteral("Quel pays ce champ représente t'il ?")), m_countryBox});
    addEditorPage({newLabel(keyLabel.arg(QStringLiteral("Monsieur"))), m_keyMonsieurBox,
                   newLabel(keyLabel.arg(QStringLiteral("Madame"))), m_keyMadameBox});
    addEditorPage({newLabel(keyLabel.arg(QStringLiteral("Belgique"))), m_keyBelgiqueBox,
                   newLabel(keyLabel.arg(QStringLiteral("Canada"))), m_keyCanadaBox,
                   newLabel(keyLabel.arg(QStringLiteral("Suisse"))), m_keySuisseBox,
                   newLabel(keyLabel.arg(QStringLiteral("France"))), m_keyFranceBox,
                   newLabel(keyLabel.arg(QStringLiteral("Luxembourg"))), m_keyLuxembourgBox});
    addEditorPage({newLabel(QStringLiteral("Le texte à écrire")), m_customText,
                   newLabel(QStringLiteral("Données du profil")), m_tagBox});
    addEditorPage({newLabel(QStringLiteral("Faut-il cocher/sélectionner ?")), m_checkAnswerBox});
    addEditorPage({newLabel(QStringLiteral("La valeur à sélectionner")), m_customOptionBox});

    m_delayAfterFocusEdit = new QLineEdit(this);
    m_delayAfterFocusEdit->setObjectName(QStringLiteral("m_delayAfterFocusEdit"));
    m_delayBeforeBlurringEdit = new QLineEdit(this);
    m_delayBeforeBlurringEdit->setObjectName(QStringLiteral("m_delayBeforeBlurringEdit"));
    m_delayBeforeNextFieldEdit = new QLineEdit(this);
    m_delayBeforeNextFieldEdit->setObjectName(QStringLiteral("m_delayBeforeNextFieldEdit"));
    m_validateButton = new QPushButton(QStringLiteral("Valider"), this);
    m_validateButton->setObjectName(QStringLiteral("m_validateButton"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_purposeBox);
    layout->addWidget(pagesHolder);
    layout->addWidget(newLabel(QStringLiteral("Délais d'attente (ms) après l'entrée dans le champ (focus)")));
    layout->addWidget(m_delayAfterFocusEdit);
    layout->addWidget(newLabel(QStringLiteral("Délais d'attente (ms) avant la sortie du champ (blur)")));
    layout->addWidget(m_delayBeforeBlurringEdit);
    layout->addWidget(newLabel(QStringLiteral("Délais d'attente (ms) avant le remplissage du prochain champ")));
    layout->addWidget(m_delayBeforeNextFieldEdit);
    layout->addWidget(m_validateButton);
}

// The boxes whose items are the options of the current SELECT field: slot_openDialog refills them
// all and clear() empties them all.
QList<QComboBox *> MismatchReporter::optionBoxes() const
{
    return {m_keyMonsieurBox, m_keyMadameBox,    m_keyBelgiqueBox,    m_keyCanadaBox,
            m_keySuisseBox,   m_keyFranceBox,    m_keyLuxembourgBox,  m_customOptionBox};
}

// Resets the widgets and also every member getFieldJSON reads, so one field's correction does not
// leak into the next.
void MismatchReporter::clear()
{
    m_purposeBox->setCurrentIndex(0);
    m_editorPages->setCurrentIndex(NothingPage);
    for (QComboBox *box : optionBoxes())
        box->clear();
    m_customText->clear();
    m_checkAnswerBox->setCurrentIndex(0);
    for (QLineEdit *edit : {m_delayAfterFocusEdit, m_delayBeforeBlurringEdit, m_delayBeforeNextFieldEdit})
        edit->setText(QStringLiteral("0"));
    m_frameIndex = 0;
    m_formIndex = 0;
    m_fieldIndex = 0;
    m_purpose = 0;
    m_links.clear();
    m_customValue = QString();
    m_delayAfterFocus = 0;
    m_delayBeforeBlurring = 0;
    m_delayBeforeNextField = 0;
}

// ---------------------------------------------------------------------------
// Fields of the analysis

const DDSField *MismatchReporter::fieldAt(uint frameIndex, uint formIndex, uint fieldIndex, const char *caller) const
{
    // With a null caller the checks stay silent; with one, a failure logs for example "[caller]
    // Wrong form index (frame: 1 ,form: 4 ,field: 0 ) !".
    const auto refuse = [&](const char *what) -> const DDSField * {
        if (caller) {
            qWarning() << "[" << caller << "]" << what << frameIndex << ",form:" << formIndex << ",field:"
                       << fieldIndex << ") !";
        }
        return nullptr;
    };
    // Each level is bounds-checked before the next is indexed, so a null result means the analysis
    // no longer holds that position.
    const DDS::Frames &frames = m_dds.getFrames();
    if (frameIndex >= frames.size())
        return refuse("Wrong frame index (frame:");
    const DDSFrame::Forms &forms = frames[frameIndex].getForms();
    if (formIndex >= forms.size())
        return refuse("Wrong form index (frame:");
    const DDSForm::Fields &fields = forms[formIndex].getFields();
    if (fieldIndex >= fields.size())
        return refuse("Wrong field index (frame:");
    return &fields[fieldIndex];
}

// Indexes without checks, so callers must pass positions within range: setContestData's loops do,
// and slot_validate checks with fieldAt first. Purpose, links, custom value and delays come from
// members, not the field.
QJsonObject MismatchReporter::getFieldJSON(uint frameIndex, uint formIndex, uint fieldIndex) const
{
    const DDSFrame &frame = m_dds.getFrames()[frameIndex];
    const DDSForm &form = frame.getForms()[formIndex];
    const DDSField &field = form.getFields()[fieldIndex];

    QJsonObject values;
    for (const auto &value : field.getValues())
        values.insert(text(value.first), text(value.second));
    QJsonObject links;
    for (auto link = m_links.cbegin(); link != m_links.cend(); ++link)
        links.insert(link.key(), link.value());
    // A field the analysis marks skippable is always reported as Useless, whatever purpose was
    // chosen.
    const uint purpose = field.isSkippable() ? uint(FieldPurpose::Useless) : uint(m_purpose);

    // Every number goes out as a string; the three indexes are each element's own getIndex(),
    // which may differ from its position in the lists.
    return QJsonObject{
        {QStringLiteral("contest_id"), QString::number(m_contestID)},
        {QStringLiteral("action_number"), QString::number(m_actionNumber)},
        {QStringLiteral("frame_index"), QString::number(frame.getIndex())},
        {QStringLiteral("form_index"), QString::number(form.getIndex())},
        {QStringLiteral("field_index"), QString::number(field.getIndex())},
        {QStringLiteral("type"), text(DDSField::typeToString(field.getType()))},
        {QStringLiteral("variable_name"), text(field.getNameAttribute())},
        {QStringLiteral("values"), values},
        {QStringLiteral("purpose"), text(FieldPurpose::toString(purpose))},
        {QStringLiteral("custom_value"), m_customValue.isNull() ? QStringLiteral("") : m_customValue},
        {QStringLiteral("links"), links},
        {QStringLiteral("delay_after_focus"), QString::number(m_delayAfterFocus)},
        {QStringLiteral("delay_before_blurring"), QString::number(m_delayBeforeBlurring)},
        {QStringLiteral("delay_before_next_field"), QString::number(m_delayBeforeNextField)},
    };
}

// ---------------------------------------------------------------------------
// Requests

bool MismatchReporter::send(Connectivity::Page page, const QByteArray &data)
{
    // The reply is stored in m_reply only when one was created; on failure m_reply is left as it
    // was.
    ServerRequest request(page, false);
    request.addPOSTVariable(QStringLiteral("data"), QString::fromUtf8(data), true);
    QNetworkReply *reply = request.generateRequest();
    if (!reply)
        return false;
    m_reply = reply;
    // finished() alone: it also follows a network error, and one end makes
    // one answer.
    connect(reply, &QNetworkReply::finished, this, &MismatchReporter::slot_processServerResponse);
    return true;
}

bool MismatchReporter::setContestData(const QString &analysisJSON, uint contestID, uint actionNumber)
{
    // The previous analysis is dropped before the new one is read.
    m_dds.getFrames().clear();
    m_contestID = contestID;
    m_actionNumber = actionNumber;
    m_dds.fromJSON(analysisJSON.toUtf8().toStdString());

    QJsonArray fields;
    const DDS::Frames &frames = m_dds.getFrames();
    for (uint frameIndex = 0; frameIndex < frames.size(); ++frameIndex) {
        const DDSFrame::Forms &forms = frames[frameIndex].getForms();
        for (uint formIndex = 0; formIndex < forms.size(); ++formIndex) {
            const DDSForm::Fields &formFields = forms[formIndex].getFields();
            for (uint fieldIndex = 0; fieldIndex < formFields.size(); ++fieldIndex) {
                const DDSField &field = formFields[fieldIndex];
                // For each field the members are set to the detector's own guess, its best purpose
                // and that detection's links, so getFieldJSON reports the guess, then reset so the
                // next field starts empty.
                m_purpose = field.getBestPurpose();
                const auto detection = field.getDetections().find(m_purpose);
                if (detection != field.getDetections().end()) {
                    for (const auto &link : detection->second.getLinks())
                        m_links.insert(text(link.first), text(link.second));
                }
                fields.append(getFieldJSON(frameIndex, formIndex, fieldIndex));
                m_links.clear();
                m_purpose = 0;
                m_customValue = QString();
            }
        }
    }
    // An analysis with no fields counts as success and sends nothing.
    if (fields.isEmpty())
        return true;

    // Checked only after the array is built: with a request still in flight nothing is sent and
    // false is returned.
    if (m_reply) {
        qWarning() << "[" << Q_FUNC_INFO << "] A previous request is not finished !";
        return false;
    }
    if (!send(Connectivity::FormsDetectorMismatchInit, QJsonDocument(fields).toJson(QJsonDocument::Compact))) {
        qWarning() << "[" << Q_FUNC_INFO << "] An error occurs during the dection mismatch initialization !";
        return false;
    }
    return true;
}

void MismatchReporter::slot_processServerResponse()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // A sender that is not the pending reply gets a failure signal, and m_reply is left untouched.
    if (!reply || reply != m_reply) {
        qWarning() << "[" << Q_FUNC_INFO << "] No reply object !";
        emit sig_reported(false);
        return;
    }
    // Cleared before parsing so that a new request can be sent from a slot connected to
    // sig_reported.
    m_reply = nullptr;
    reply->disconnect(this);

    ServerResponse response(true);
    const ServerResponse::ParseResult result = response.parse(reply);
    // A failed reply is left to its reader.
    if (result == ServerResponse::NetworkError)
        reply->deleteLater();
    // sig_reported(true) needs a parsed reply whose error code is not positive; any other outcome
    // emits false.
    if (result != ServerResponse::Parsed) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to parse reply !";
        emit sig_reported(false);
        return;
    }
    if (response.getError() > 0) {
        qWarning() << "[" << Q_FUNC_INFO << "] An error occurs on the server. The configuration is not available.";
        emit sig_reported(false);
        return;
    }
    emit sig_reported(true);
}

// ---------------------------------------------------------------------------
// The editor

void MismatchReporter::slot_openDialog(uint frameIndex, uint formIndex, uint fieldIndex)
{
    // Clears first so the previous field's options, text and links are gone even when this field
    // is refused.
    clear();
    const DDSField *field = fieldAt(frameIndex, formIndex, fieldIndex, Q_FUNC_INFO);
    if (!field) {
        // A window left open would now stand for another field.
        hide();
        return;
    }
    m_frameIndex = frameIndex;
    m_formIndex = formIndex;
    m_fieldIndex = fieldIndex;

    // Each option becomes one item in every option box, labelled with its text and key and holding
    // the key; for example key "2" with text "Femme" shows "Femme (2)" with data "2".
    if (field->getType() == FieldType::SELECT) {
        for (const auto &option : field->getValues()) {
            const QString key = text(option.first);
            const QString label = text(option.second) + QStringLiteral(" (") + key + QLatin1Char(')');
            for (QComboBox *box : optionBoxes())
                box->addItem(label, key);
        }
    }
    show();

    // A best purpose not found among kPurposes leaves the placeholder row and the blank page.
    const int row = m_purposeBox->findData(field->getBestPurpose());
    if (row >= 0) {
        m_purposeBox->setCurrentIndex(row);
        slot_purposeSelected(row);
    }
}

void MismatchReporter::slot_purposeSelected(int index)
{
    const DDSField *field = fieldAt(m_frameIndex, m_formIndex, m_fieldIndex);
    // Without a field the type is UNDEFINED, so Custom and Javascript still show the text page
    // while Sexe and Country show the blank one.
    const FieldType type = field ? field->getType() : FieldType::UNDEFINED;
    m_editorPages->setCurrentIndex(pageFor(m_purposeBox->itemData(index).toInt(), type));
}

// Appends the chosen tag at the end of the custom text, not at the cursor; choosing the same row
// again appends it again.
void MismatchReporter::slot_tagSelected(int index)
{
    const int purpose = m_tagBox->itemData(index).toInt();
    // The placeholder row does nothing.
    if (purpose == 0)
        return;
    QString tag;
    // Random inserts a template whose x and y are left for the user to edit; other tags get a
    // trailing space so they can be chained.
    if (purpose == FieldPurpose::Random)
        tag = QStringLiteral("{random(x, y)}");
    else
        tag = QLatin1Char('{') + text(FieldPurpose::toString(uint(purpose))) + QStringLiteral("} ");
    m_customText->setPlainText(m_customText->toPlainText() + tag);
}

// Reads the page pageFor showed for this purpose and type into m_links or m_customValue; purposes
// without a page leave both empty.
void MismatchReporter::readCorrection(const DDSField &field)
{
    const FieldType type = field.getType();
    switch (m_purpose) {
    case FieldPurpose::Sexe:
        if (isBoolean(type)) {
            // The chosen civility key, 0 or 1, is linked to the field's value stored under "0".
            m_links.insert(currentKey(m_civilityBox), text(field.getValue("0")));
        } else if (type == FieldType::SELECT) {
            // Keys match the civility box data: "1" for Monsieur, "0" for Madame, each linked to
            // the option key picked for it.
            m_links.insert(QStringLiteral("1"), currentKey(m_keyMonsieurBox));
            m_links.insert(QStringLiteral("0"), currentKey(m_keyMadameBox));
        }
        break;
    case FieldPurpose::Country:
        if (isBoolean(type)) {
            // A radio or checkbox stands for one country: its code is linked to "1".
            m_links.insert(currentKey(m_countryBox), QStringLiteral("1"));
        } else if (type == FieldType::SELECT) {
            m_links.insert(QStringLiteral("be"), currentKey(m_keyBelgiqueBox));
            m_links.insert(QStringLiteral("ca"), currentKey(m_keyCanadaBox));
            m_links.insert(QStringLiteral("ch"), currentKey(m_keySuisseBox));
            m_links.insert(QStringLiteral("fr"), currentKey(m_keyFranceBox));
            m_links.insert(QStringLiteral("lu"), currentKey(m_keyLuxembourgBox));
        }
        break;
    case FieldPurpose::Javascript:
        m_customValue = m_customText->toPlainText();
        break;
    case FieldPurpose::Custom:
        // Only a TEXT field takes the typed text; other non-boolean, non-SELECT types show the
        // text page but leave m_customValue unset.
        if (type == FieldType::TEXT)
            m_customValue = m_customText->toPlainText();
        else if (isBoolean(type))
            m_customValue = currentKey(m_checkAnswerBox);
        else if (type == FieldType::SELECT)
            m_customValue = currentKey(m_customOptionBox);
        break;
    default:
        break;
    }
}

void MismatchReporter::slot_validate()
{
    // While a request is pending the press does nothing and the window stays open.
    if (m_reply)
        return;
    // The analysis may have been replaced while the window was open.
    if (!fieldAt(m_frameIndex, m_formIndex, m_fieldIndex, Q_FUNC_INFO)) {
        hide();
        clear();
        return;
    }
    // Row 0 is the placeholder in kPurposes.
    if (m_purposeBox->currentIndex() == 0) {
        Dialogs::warning(this, QStringLiteral("Attention"), QStringLiteral("Vous devez choisir un Type !"),
                         QMessageBox::Ok);
        return;
    }
    // Members are filled before getFieldJSON, which reads them rather than the widgets.
    m_purpose = m_purposeBox->currentData().toInt();
    m_delayAfterFocus = delayOf(m_delayAfterFocusEdit);
    m_delayBeforeBlurring = delayOf(m_delayBeforeBlurringEdit);
    m_delayBeforeNextField = delayOf(m_delayBeforeNextFieldEdit);
    readCorrection(*fieldAt(m_frameIndex, m_formIndex, m_fieldIndex));

    const QJsonObject correction = getFieldJSON(m_frameIndex, m_formIndex, m_fieldIndex);
    // A failed send is only logged; the window is still hidden and cleared below.
    if (!send(Connectivity::FormsDetectorMismatchFixReport, QJsonDocument(correction).toJson(QJsonDocument::Compact)))
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to send a fix report.";
    hide();
    clear();
}
