/*
 * Wraps a page in a background, an optional back bar and an optional scroll area. A click on the
 * arrow runs goBack(), and Escape is turned into a click on a back button, so both ways share one
 * path. m_back stays null without a bar, and the code that uses it checks for that.
 */
#include "screens/auth/auth_scaffold.h"

#include "components/buttons/icon_button.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_style.h"
#include "models/route_names.h"
#include "screens/auth/register_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QKeyEvent>
#include <QVBoxLayout>

AuthScaffold::AuthScaffold(QWidget *child, bool showBack, bool scrollable, AuthNavigation navigation, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_navigation(std::move(navigation))
{
    setObjectName(QStringLiteral("auth_scaffold"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (showBack) {
        auto *bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("auth_bar"));
        bar->setFixedHeight(56);
        auto *barLayout = new QHBoxLayout(bar);
        barLayout->setContentsMargins(style::spacing::s, 0, style::spacing::s, 0);
        m_back = new IconButton(AppIcon::arrowBack, bar);
        m_back->setObjectName(QStringLiteral("back_button"));
        m_back->setIconSize(24);
        connect(m_back, &QAbstractButton::clicked, this, &AuthScaffold::goBack);
        barLayout->addWidget(m_back);
        barLayout->addStretch();
        layout->addWidget(bar);
    }
    if (scrollable) {
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("auth_scroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The page follows the viewport's width and grows to its height; vertical scrolling starts
        // when the page's minimum height no longer fits.
        m_scroll->setWidgetResizable(true);
        // The frame is no stop of its own between the back arrow and the first field.
        m_scroll->setFocusPolicy(Qt::NoFocus);
        // The scroll area takes ownership of the page here; in the other branch the scaffold
        // becomes its parent.
        m_scroll->setWidget(child);
        layout->addWidget(m_scroll, 1);
    } else {
        child->setParent(this);
        layout->addWidget(child, 1);
    }
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void AuthScaffold::keyPressEvent(QKeyEvent *event)
{
    // Reaches here when the focused control leaves Escape alone (a dialog or a
    // menu takes it first).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_back) {
        escapeBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AuthScaffold::escapeBack()
{
    // The nearest back arrow: sign-up's platforms step goes back a step.
    if (auto *steps = qobject_cast<RegisterPage *>(m_child)) {
        IconButton *stepBack = steps->stepBackButton();
        // The step's button counts only while it is shown and enabled; otherwise Escape leaves the
        // page through the bar's arrow.
        if (stepBack->isVisible() && stepBack->isEnabled()) {
            stepBack->click();
            return;
        }
    }
    if (m_back && m_back->isVisible())
        m_back->click();
}

void AuthScaffold::retranslate()
{
    if (m_back)
        m_back->setDescription(appTexts().general().back());
}

void AuthScaffold::goBack()
{
    // The functions may be empty. Without canPop, or when it answers false, the welcome page is
    // the way out, so a page opened with nothing beneath it still has an exit.
    if (m_navigation.canPop && m_navigation.canPop()) {
        if (m_navigation.pop)
            m_navigation.pop();
        return;
    }
    if (m_navigation.goNamed)
        m_navigation.goNamed(QString::fromLatin1(routes::names::welcome));
}

void AuthScaffold::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(style::colour::background));
}
