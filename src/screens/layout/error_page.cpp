/*
 * Shows a centred column with an icon, a title, a message, a reload button and a box of technical
 * details that folds. The constructor sets what does not depend on the language, and retranslate()
 * writes the translated texts, once at the end of building and again on a language change. Whether
 * the box is hidden is the only record of the fold: the toggle flips it and then calls
 * retranslate() to turn the chevron. What reloading means is left to the function passed in.
 */
#include "screens/layout/error_page.h"

#include "components/buttons/link_button.h"
#include "components/buttons/submit_button.h"
#include "components/i18n/language_follower.h"
#include "components/style/app_icons.h"
#include "screens/layout/layout_style.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// The buttons start with empty labels, which retranslate() fills in below. The details are also
// kept as a string of their own, so details() returns them just as given, while the edit may
// change line endings.
ErrorPage::ErrorPage(const QString &details, std::function<void()> onReload, QWidget *parent)
    : QWidget(parent)
    , m_detailsText(details)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_message(new QLabel(this))
    , m_reload(new SubmitButton(QString(), this))
    , m_toggle(new LinkButton(QString(), style::plainTextButtonStyle, this))
    , m_details(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("errorPage"));
    const int iconSize = layoutstyle::size::errorIcon;
    m_icon->setPixmap(
        iconPixmap(AppIcon::videogameAssetOff, iconSize, QColor::fromRgba(style::colour::red), devicePixelRatioF()));
    m_icon->setAlignment(Qt::AlignCenter);

    m_title->setObjectName(QStringLiteral("errorPageTitle"));
    m_title->setFont(style::bodyFont(style::fontSize::family, QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    m_message->setObjectName(QStringLiteral("errorPageMessage"));
    m_message->setFont(style::bodyFont(style::fontSize::body));
    m_message->setAlignment(Qt::AlignCenter);
    // The message wraps within the fixed column width set further down; without this a long text
    // would be cut off.
    m_message->setWordWrap(true);

    m_reload->setObjectName(QStringLiteral("errorPageReload"));
    m_reload->setOnPressed(std::move(onReload));

    m_toggle->setObjectName(QStringLiteral("errorPageDetailsToggle"));
    m_toggle->setTextFont(style::bodyFont(style::fontSize::body, QFont::Medium));
    m_details->setObjectName(QStringLiteral("errorPageDetails"));
    m_details->setReadOnly(true);
    m_details->setPlainText(details);
    // A fixed-width font keeps any columns in the details aligned.
    m_details->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Long details scroll inside this height instead of stretching the page.
    m_details->setFixedHeight(layoutstyle::size::detailsHeight);
    QPalette palette = m_details->palette();
    palette.setColor(QPalette::Base, QColor::fromRgba(layoutstyle::colour::detailsBox));
    palette.setColor(QPalette::Text, QColor::fromRgba(style::colour::white));
    m_details->setPalette(palette);
    // Hidden before the first retranslate(), so the toggle starts with the downward chevron.
    m_details->hide();
    connect(m_toggle, &LinkButton::clicked, this, [this] {
        // isHidden() is the box's own setting, so a hidden box gets setVisible(true) and a shown
        // one false.
        m_details->setVisible(m_details->isHidden());
        // The chevron is part of the toggle's label, so the label is rebuilt after the flip; doing
        // it before would show the old direction.
        retranslate();
    });

    auto *column = new QVBoxLayout;
    column->setSpacing(style::spacing::l);
    column->addWidget(m_icon);
    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addSpacing(style::spacing::s);
    column->addWidget(m_reload);
    column->addWidget(m_toggle, 0, Qt::AlignHCenter);
    column->addWidget(m_details);

    // A layout cannot be given a fixed width, so the column gets a widget of its own to carry it.
    auto *columnBox = new QWidget(this);
    columnBox->setLayout(column);
    columnBox->setFixedWidth(layoutstyle::size::errorColumn);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(style::spacing::page, style::spacing::page, style::spacing::page, style::spacing::page);
    // Equal stretches above and below keep the column in the middle; opening the details makes it
    // grow both ways.
    page->addStretch(1);
    page->addWidget(columnBox, 0, Qt::AlignHCenter);
    page->addStretch(1);

    // Both this callback and the call below write to the child widgets, so they come after all of
    // those exist.
    followLanguage(this, [this] { retranslate(); });
    retranslate();
}

// Can be run again whenever needed, as it replaces each text whole. It reads the fold through
// detailsShown(), so any change to the box must come first.
void ErrorPage::retranslate()
{
    const TextCatalog &texts = appTexts();
    m_title->setText(texts.errors().server().unknown().toUpper());
    m_message->setText(texts.errors().ui().main());
    m_reload->setLabel(texts.utils().reload());
    // A chevron tells which way the section will go.
    m_toggle->setLabel(texts.errors().ui().technicalDetails()
                       + (detailsShown() ? QStringLiteral("  \u25B4") : QStringLiteral("  \u25BE")));
}

QString ErrorPage::title() const
{
    return m_title->text();
}

QString ErrorPage::message() const
{
    return m_message->text();
}

// isVisible() would be false for an open box as long as the page itself is not on screen;
// isHidden() tells the fold apart from that.
bool ErrorPage::detailsShown() const
{
    return !m_details->isHidden();
}

void ErrorPage::paintEvent(QPaintEvent *)
{
    // Children are painted after their parent, so this fill lies beneath the column.
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(style::colour::background));
}
