#include "screens/layout/top_bar.h"

#include "router/router.h"
#include "screens/layout/back_button.h"
#include "screens/layout/layout_style.h"
#include "screens/notifications/notifications_bell.h"

#include <QHBoxLayout>
#include <QPainter>

TopBar::TopBar(Router &router, NotificationsContext notifications, QWidget *parent)
    : QWidget(parent)
    , m_router(&router)
    , m_back(new BackButton(this))
    , m_bell(new NotificationsBell(std::move(notifications), this))
{
    setObjectName(QStringLiteral("topBar"));
    setFixedHeight(layoutstyle::size::topBarHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(layoutstyle::size::contentPadding, 0, 0, 1);
    row->setSpacing(0);
    row->addWidget(m_back);
    row->addStretch(1);
    row->addWidget(m_bell);
    connect(m_back, &BackButton::clicked, this, [this] {
        if (m_router && m_router->canPop())
            m_router->pop();
    });
    connect(&router, &Router::locationChanged, this, &TopBar::refresh);
    refresh();
}

void TopBar::refresh()
{
    m_back->setVisible(m_router && m_router->canPop());
}

void TopBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(layoutstyle::colour::topBarBorder));
}
