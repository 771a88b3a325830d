#ifndef MISMATCHREPORTER_H
#define MISMATCHREPORTER_H

#include "Connectivity.h"
#include "DDS.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class DDSField;
class QComboBox;
class QLineEdit;
class QNetworkReply;
class QPushButton;
class QStackedLayout;
class QTextEdit;

// The administrators' editor that corrects the forms detection of a contest
// page in encoder mode. It is a window of its own, hidden until a field is
// pointed at.
//
// The contest view that owns it:
//  - hands over every analysed detection run with setContestData, which
//    sends the whole analysis, one object per field, to the service's
//    mismatch initialisation page;
//  - connects FormsDetector::sig_report to slot_openDialog, which opens the
//    editor on that field. The administrator chooses the field's real
//    purpose, fills the page that purpose and the field's type call for,
//    sets the autofill delays and presses "Valider": the corrected field
//    goes to the service's fix report page;
//  - relays sig_reported, emitted once for every request that ends (true
//    when the service accepted it).
// At most one request is in flight: meanwhile "Valider" does nothing and
// setContestData refuses to send.
class MismatchReporter : public QWidget
{
    Q_OBJECT

public:
    explicit MismatchReporter(QWidget *parent = nullptr);
    ~MismatchReporter() override;

    // Replaces the analysis (a text that does not read leaves none) and
    // sends it. True when it was sent or when it holds no field; false when
    // a request is in flight or none could be sent.
    bool setContestData(const QString &analysisJSON, uint contestID, uint actionNumber);

signals:
    void sig_reported(bool success);

public slots:
    // Positions in the analysis: frame, form in the frame, field in the form.
    void slot_openDialog(uint frameIndex, uint formIndex, uint fieldIndex);

private slots:
    void slot_processServerResponse();
    void slot_purposeSelected(int index);
    void slot_tagSelected(int index);
    void slot_validate();

private:
    void buildWindow();
    void addEditorPage(const QList<QWidget *> &rows);
    QComboBox *newBox(const char *name);
    QWidget *newLabel(const QString &text);
    void clear();
    // The field at these positions of m_dds; null when there is none, with a
    // warning naming the caller when there is one.
    const DDSField *fieldAt(uint frameIndex, uint formIndex, uint fieldIndex, const char *caller = nullptr) const;
    // The positions must designate a field of m_dds.
    QJsonObject getFieldJSON(uint frameIndex, uint formIndex, uint fieldIndex) const;
    // The links or custom value that the editor page of m_purpose holds.
    void readCorrection(const DDSField &field);
    // False when no request could be made.
    bool send(Connectivity::Page page, const QByteArray &data);
    QList<QComboBox *> optionBoxes() const;

    QPointer<QNetworkReply> m_reply;
    QComboBox *m_purposeBox;
    QStackedLayout *m_editorPages;
    QComboBox *m_civilityBox;
    QComboBox *m_countryBox;
    QComboBox *m_keyMonsieurBox;
    QComboBox *m_keyMadameBox;
    QComboBox *m_keyBelgiqueBox;
    QComboBox *m_keyCanadaBox;
    QComboBox *m_keySuisseBox;
    QComboBox *m_keyFranceBox;
    QComboBox *m_keyLuxembourgBox;
    QTextEdit *m_customText;
    QComboBox *m_tagBox;
    QComboBox *m_checkAnswerBox;
    QComboBox *m_customOptionBox;
    QLineEdit *m_delayAfterFocusEdit;
    QLineEdit *m_delayBeforeBlurringEdit;
    QLineEdit *m_delayBeforeNextFieldEdit;
    QPushButton *m_validateButton;

    DDS m_dds;
    uint m_contestID = 0;
    uint m_actionNumber = 1;
    uint m_frameIndex = 0;
    uint m_formIndex = 0;
    uint m_fieldIndex = 0;
    int m_purpose = 0;
    QMap<QString, QString> m_links;
    QString m_customValue;
    uint m_delayAfterFocus = 0;
    uint m_delayBeforeBlurring = 0;
    uint m_delayBeforeNextField = 0;
};

#endif // MISMATCHREPORTER_H
