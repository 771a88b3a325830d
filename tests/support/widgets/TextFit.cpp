#include "TextFit.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTextEdit>

#include <cmath>

namespace {

QString describe(const QWidget *widget, const QString &text, const QSize &needed, const QSize &room)
{
    const QString name = widget->objectName().isEmpty() ? QStringLiteral("(unnamed)") : widget->objectName();
    return QStringLiteral("%1 %2 \"%3\": needs %4x%5, has %6x%7")
        .arg(QLatin1String(widget->metaObject()->className()), name, text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

void check(QStringList &found, const QWidget *widget, const QString &text, const QSize &needed, const QSize &room)
{
    if (needed.width() > room.width() || needed.height() > room.height())
        found << describe(widget, text, needed, room);
}

// The label lays its text out as it draws it: its size hint, for one line
// or several, is the room that text takes with the label's margins.
void checkLabel(QStringList &found, const QLabel *label)
{
    if (label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull() || label->movie())
        return;
    const QSize room = label->size();
    if (label->wordWrap()) {
        check(found, label, label->text(), QSize(room.width(), label->heightForWidth(room.width())), room);
        return;
    }
    check(found, label, label->text(), label->sizeHint(), room);
}

// A button draws its text into the style's contents rectangle, beside the
// check box's or radio button's indicator, and clips what goes beyond.
void checkButton(QStringList &found, const QAbstractButton *button)
{
    if (button->text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(button))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton *>(button))
        return;
    const QRect room = button->style()->subElementRect(contents, &option, button);
    QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    if (!option.icon.isNull())
        needed.rwidth() += option.iconSize.width() + 4;
    check(found, button, button->text(), needed, room.size());
}

void checkComboBox(QStringList &found, const QComboBox *combo)
{
    if (combo->isEditable() || combo->currentText().isEmpty())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.currentText = combo->currentText();
    option.frame = combo->hasFrame();
    const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const QSize needed(combo->fontMetrics().horizontalAdvance(option.currentText), combo->fontMetrics().height());
    check(found, combo, option.currentText, needed, room.size());
}

// A text box without a frame is drawn as part of its window, as a label
// would be: it must show all its text without scrolling. A framed box is a
// view of a text (a log, a pop-up), which may scroll.
void checkTextBox(QStringList &found, const QTextEdit *box)
{
    if (box->frameWidth() > 0 || box->document()->isEmpty())
        return;
    const QScrollBar *vertical = box->verticalScrollBar();
    const QScrollBar *horizontal = box->horizontalScrollBar();
    if (vertical->maximum() <= 0 && horizontal->maximum() <= 0)
        return;
    const QSize room = box->viewport()->size();
    check(found, box, box->toPlainText().left(60),
          QSize(room.width() + horizontal->maximum(), room.height() + vertical->maximum()), room);
}

// Cells with a text only: what the view draws in a cell is the value's text
// (formatted alike by both kinds of the toolkit's delegates) between the
// style's text margins.
void checkCells(QStringList &found, const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const QStyledItemDelegate formatter;
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QRect visible = view->viewport()->rect();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            const QRect cell = view->visualRect(index);
            const QVariant value = index.data(Qt::DisplayRole);
            if (!cell.intersects(visible) || !value.isValid() || index.data(Qt::DecorationRole).isValid())
                continue;
            const QString text = formatter.displayText(value, view->locale());
            const QVariant fontData = index.data(Qt::FontRole);
            // Fractional advances, as the delegate lays the text out: whole
            // pixels could round a text that gets elided down to one that fits.
            const QFontMetricsF metrics(fontData.isValid() ? qvariant_cast<QFont>(fontData) : view->font());
            const QSize needed(int(std::ceil(metrics.horizontalAdvance(text))) + 2 * margin,
                               int(std::ceil(metrics.height())));
            check(found, view, text, needed, cell.size());
        }
    }
}

void checkHeader(QStringList &found, const QHeaderView *header)
{
    const QAbstractItemModel *model = header->model();
    if (!model || header->orientation() != Qt::Horizontal)
        return;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        QStyleOptionHeader option;
        option.initFrom(header);
        option.section = section;
        option.orientation = Qt::Horizontal;
        option.text = model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
            option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                ? QStyleOptionHeader::SortDown
                : QStyleOptionHeader::SortUp;
        if (option.text.isEmpty())
            continue;
        const QSize needed = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
        check(found, header, option.text, QSize(needed.width(), 0), QSize(header->sectionSize(section), 0));
    }
}

void checkWidget(QStringList &found, const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        checkLabel(found, label);
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        checkButton(found, button);
    else if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        checkComboBox(found, combo);
    else if (const auto *box = qobject_cast<const QTextEdit *>(widget))
        checkTextBox(found, box);
    else if (const auto *header = qobject_cast<const QHeaderView *>(widget))
        checkHeader(found, header);
    else if (const auto *view = qobject_cast<const QAbstractItemView *>(widget))
        checkCells(found, view);
}

} // namespace

QStringList TextFit::findClippedTexts(const QWidget *window)
{
    QStringList found;
    if (!window)
        return found;
    checkWidget(found, window);
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->isVisibleTo(window) && !widget->size().isEmpty())
            checkWidget(found, widget);
    }
    return found;
}
