#ifndef NAVIGATIONBUTTON_H
#define NAVIGATIONBUTTON_H

#include <QLabel>
#include <QString>

// A picture that works as a button of the navigation bar: it shows its hover
// twin ("name_hover.png" beside "name.png") under the pointer and, once
// selected, keeps showing it.
class NavigationButton : public QLabel
{
    Q_OBJECT

public:
    NavigationButton(const QString &image, QWidget *parent);

    void setImage(const QString &path);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QString getHoverImage() const;

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;

private:
    bool m_selected = false;
    QString m_image;
};

#endif // NAVIGATIONBUTTON_H
