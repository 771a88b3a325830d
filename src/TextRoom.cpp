#include "TextRoom.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QSize missing(const QSize &needed, const QSize &room)
{
    return QSize(std::max(0, needed.width() - room.width()), std::max(0, needed.height() - room.height()));
}

// A label draws its text, on one line or wrapped, in the room its size hint
// asks for.
QSize labelMissingRoom(const QLabel *label)
{
    if (label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull() || label->movie())
        return QSize(0, 0);
    if (label->wordWrap())
        return missing(QSize(label->width(), label->heightForWidth(label->width())), label->size());
    return missing(label->sizeHint(), label->size());
}

// A button draws its text in the style's contents rectangle (beside the
// indicator of a check box or a radio button) and clips what goes beyond.
QSize buttonMissingRoom(const QAbstractButton *button)
{
    QStyle::SubElement contents;
    if (qobject_cast<const QCheckBox *>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(button))
        contents = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QPushButton *>(button))
        contents = QStyle::SE_PushButtonContents;
    else
        return QSize(0, 0);
    if (button->text().isEmpty())
        return QSize(0, 0);

    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QRect room = button->style()->subElementRect(contents, &option, button);
    QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    if (!option.icon.isNull())
        text.rwidth() += option.iconSize.width() + 4; // the push button's gap beside its icon
    return missing(text, room.size());
}

// The box's document laid out at the box's width, whether or not the box
// has been shown (and its viewport sized) yet.
QSize textBoxMissingRoom(const QTextEdit *box)
{
    if (box->document()->isEmpty())
        return QSize(0, 0);
    const int frame = box->frameWidth();
    const std::unique_ptr<QTextDocument> document(box->document()->clone());
    document->setTextWidth(box->width() - 2 * frame);
    const int height = int(std::ceil(document->size().height())) + 2 * frame;
    return missing(QSize(box->width(), height), box->size());
}

// A fixed size (equal minimum and maximum) stays fixed, at the new size.
void allowSize(QWidget *widget, const QSize &size)
{
    if (widget->minimumSize() == widget->maximumSize()) {
        widget->setFixedSize(size);
        return;
    }
    widget->setMinimumSize(widget->minimumSize().boundedTo(size));
    widget->setMaximumSize(widget->maximumSize().expandedTo(size));
}

void setPlace(QWidget *widget, const QRect &geometry)
{
    allowSize(widget, geometry.size());
    widget->setGeometry(geometry);
}

bool isAlignedRight(const QWidget *widget)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    return label && (label->alignment() & Qt::AlignRight);
}

// The widget's place once it is wider by extra.
QRect widened(const QWidget *widget, int extra)
{
    QRect geometry = widget->geometry();
    if (isAlignedRight(widget))
        geometry.setLeft(geometry.left() - extra);
    else
        geometry.setRight(geometry.right() + extra);
    return geometry;
}

// A strip of the form that grew taller: what lies below it moves down.
struct Growth {
    int top;
    int bottom;
    int extra;
};

// Overlapping strips grow together, by the most any of them needs.
QVector<Growth> mergedGrowths(QVector<Growth> growths)
{
    std::sort(growths.begin(), growths.end(), [](const Growth &a, const Growth &b) { return a.top < b.top; });
    QVector<Growth> merged;
    for (const Growth &growth : growths) {
        if (!merged.isEmpty() && growth.top < merged.last().bottom) {
            merged.last().bottom = std::max(merged.last().bottom, growth.bottom);
            merged.last().extra = std::max(merged.last().extra, growth.extra);
            continue;
        }
        merged.append(growth);
    }
    return merged;
}

int shiftBelow(const QVector<Growth> &growths, int top)
{
    int shift = 0;
    for (const Growth &growth : growths) {
        if (growth.bottom <= top)
            shift += growth.extra;
    }
    return shift;
}

} // namespace

QSize TextRoom::getMissingRoom(const QWidget *widget)
{
    const_cast<QWidget *>(widget)->ensurePolished();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return labelMissingRoom(label);
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return buttonMissingRoom(button);
    if (const auto *box = qobject_cast<const QTextEdit *>(widget))
        return textBoxMissingRoom(box);
    return QSize(0, 0);
}

void TextRoom::growInPlace(QWidget *widget, const QRect &bounds)
{
    const QSize extra = getMissingRoom(widget);
    if (extra.isNull())
        return;
    QRect geometry = widened(widget, extra.width());
    geometry.setBottom(geometry.bottom() + extra.height());
    geometry.moveRight(std::min(geometry.right(), bounds.right()));
    geometry.moveBottom(std::min(geometry.bottom(), bounds.bottom()));
    geometry.moveLeft(std::max(geometry.left(), bounds.left()));
    geometry.moveTop(std::max(geometry.top(), bounds.top()));
    setPlace(widget, geometry);
}

void TextRoom::fitForm(QWidget *form)
{
    const QList<QWidget *> children = form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QVector<Growth> growths;
    QVector<QRect> places;
    int width = form->width();
    for (QWidget *child : children) {
        const QSize extra = getMissingRoom(child);
        const QRect before = child->geometry();
        QRect place = widened(child, extra.width());
        place.setBottom(place.bottom() + extra.height());
        places.append(place);
        if (extra.height() > 0)
            growths.append({before.top(), before.bottom() + 1, extra.height()});
        // The form keeps its margin to the right of a widget that widened.
        if (extra.width() > 0)
            width = std::max(width, place.right() + 1 + form->width() - (before.right() + 1));
    }
    const QVector<Growth> merged = mergedGrowths(growths);
    for (int index = 0; index < children.size(); ++index) {
        const QRect before = children.at(index)->geometry();
        setPlace(children.at(index), places.at(index).translated(0, shiftBelow(merged, before.top())));
    }
    const QSize grown(width, form->height() + shiftBelow(merged, form->height()));
    if (grown == form->size())
        return;
    allowSize(form, grown);
    form->resize(grown);
}
