#include "snmpui/staticpicture.h"

#include <QPainter>

static void initPictures()
{
    Q_INIT_RESOURCE(res);
}

CStaticPicture::CStaticPicture(QWidget *parent) : QWidget(parent)
{
    initPictures();
}

void CStaticPicture::SetWindowText(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    m_loaded = false;
    m_bitmap = QPixmap();
    update();
}

bool CStaticPicture::Load()
{
    if (m_loaded)
        return true;
    // A name of the console's bitmaps, or a resource path.
    for (const QString &path : {QStringLiteral(":/res/pictures/%1.xpm").arg(m_name), m_name}) {
        if (!m_name.isEmpty() && m_bitmap.load(path))
            break;
    }
    m_loaded = !m_bitmap.isNull();
    return m_loaded;
}

void CStaticPicture::paintEvent(QPaintEvent *)
{
    if (!Load())
        return;
    QPainter painter(this);
    // The whole bitmap but its last row and column, over the whole control.
    painter.drawPixmap(
        rect(), m_bitmap,
        QRect(0, 0, std::max(1, m_bitmap.width() - 1), std::max(1, m_bitmap.height() - 1)));
}
