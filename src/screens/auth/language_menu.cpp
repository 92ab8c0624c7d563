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
}

void LanguageMenu::open()
{
    m_menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height())));
}

void LanguageMenu::choose(AppLocale language)
{
    if (m_setter) {
        m_setter(language);
        return;
    }
    spawn(setLanguage(language), QStringLiteral("LanguageMenu"));
}
