/*
 * Shows a button that opens a popup of languages and passes the choice on. open() gathers global
 * rectangles and leaves the placing to languageMenuPosition(), which depends on nothing but its
 * arguments. A chosen entry goes through choose() to the injected setter or, without one, to a
 * spawned coroutine.
 */
#include "screens/auth/language_menu.h"

#include "components/buttons/icon_button.h"
#include "components/i18n/language_follower.h"
#include "i18n/language_settings.h"
#include "platform/spawn.h"

#include <QHBoxLayout>
#include <QMenu>

namespace {

QCoro::Task<> setLanguage(AppLocale language)
{
    co_await LanguageSettings::instance().setLanguage(language, false);
}

} // namespace

LanguageMenu::LanguageMenu(QWidget *parent, LanguageSetter setter)
    : QWidget(parent)
    , m_button(new IconButton(AppIcon::language, this))
    , m_menu(new QMenu(this))
    , m_setter(std::move(setter))
{
    setObjectName(QStringLiteral("language_menu"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_button->setObjectName(QStringLiteral("language_button"));
    m_button->setIconSize(26);
    m_menu->setObjectName(QStringLiteral("language_popup"));
    // Language names stand in their own language, so they are not translated.
    QAction *spanish = m_menu->addAction(QStringLiteral("Español"));
    spanish->setObjectName(QStringLiteral("language_es"));
    connect(spanish, &QAction::triggered, this, [this] { choose(AppLocale::es); });
    QAction *english = m_menu->addAction(QStringLiteral("English"));
    english->setObjectName(QStringLiteral("language_en"));
    connect(english, &QAction::triggered, this, [this] { choose(AppLocale::en); });
    connect(m_button, &QAbstractButton::clicked, this, &LanguageMenu::open);
    retranslate();
    followLanguage(this, [this] { retranslate(); });
}

void LanguageMenu::retranslate()
{
    m_button->setDescription(appTexts().general().changeLanguage());
    m_menu->setAccessibleName(appTexts().general().changeLanguage());
}

QPoint languageMenuPosition(const QRect &button, const QSize &menu, const QRect &window)
{
    // Under the button, its right edge on the button's: the globe sits in the window's corner.
    QPoint at(button.right() + 1 - menu.width(), button.bottom() + 1);
    // In a window 800 high, a button with its top at 740 would put that menu at 780 to 860, so it
    // moves up to 660.
    if (at.y() + menu.height() > window.bottom() + 1)
        at.setY(button.top() - menu.height());
    // The inner qMax keeps the upper limit from falling below the lower one when the menu is wider
    // than the window; the menu then starts at the window's left edge.
    at.setX(qBound(window.left(), at.x(), qMax(window.left(), window.right() + 1 - menu.width())));
    // Comes after the flip, so a menu too tall for the space above the button starts at the
    // window's top.
    at.setY(qMax(window.top(), at.y()));
    return at;
}

void LanguageMenu::open()
{
    QWidget *window = m_button->window();
    const QRect inWindow(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect button(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
    // popup() returns at once, and the choice arrives later through the actions' signals. The size
    // hint is used because the menu has not been laid out before its first showing.
    m_menu->popup(languageMenuPosition(button, m_menu->sizeHint(), inWindow));
}

void LanguageMenu::choose(AppLocale language)
{
    // A setter replaces the process-wide settings entirely; nothing is spawned in that case.
    if (m_setter) {
        m_setter(language);
        return;
    }
    spawn(setLanguage(language), QStringLiteral("LanguageMenu"));
}
