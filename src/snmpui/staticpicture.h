// A static control that shows the bitmap named by its window text, stretched to its size. A bitmap
// that cannot be loaded leaves the control undrawn and is tried again at the next paint.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class CStaticPicture : public QWidget
{
    Q_OBJECT
public:
    explicit CStaticPicture(QWidget *parent = nullptr);

    void SetWindowText(const QString &name);
    QString GetWindowText() const { return m_name; }
    bool IsLoaded() const { return m_loaded; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool Load();

    QString m_name;
    bool m_loaded = false;
    QPixmap m_bitmap;
};
