/*
 * Builds a centred column of title, details and one button, and hands a press of that button to
 * the caller's callback. The texts are fixed at construction and live in the labels, which is
 * where the two getters read them back.
 */
#include "router/router_error_screen.h"

#include "components/style/app_style.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RouterErrorScreen::RouterErrorScreen(const QString &title, const QString &details, const QString &buttonText,
                                     std::function<void()> onButton, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_details(new QLabel(details, this))
    , m_button(new QPushButton(buttonText, this))
{
    setObjectName(QStringLiteral("routerErrorScreen"));
    m_title->setObjectName(QStringLiteral("routerErrorTitle"));
    m_details->setObjectName(QStringLiteral("routerErrorDetails"));
    m_button->setObjectName(QStringLiteral("routerErrorButton"));
    m_title->setFont(style::bodyFont(style::fontSize::heading, QFont::Bold));
    m_details->setFont(style::bodyFont(style::fontSize::body));
    m_details->setWordWrap(true);
    // Lets the user select the text with the mouse, for instance to copy it into a report.
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel *label : {m_title, m_details})
        label->setAlignment(Qt::AlignCenter);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setDefault(true);
    // The lambda owns the callback, so it lives as long as the connection. An empty callback makes
    // the press do nothing.
    connect(m_button, &QPushButton::clicked, this, [onButton = std::move(onButton)] {
        if (onButton)
            onButton();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(m_title);
    layout->addWidget(m_details);
    layout->addSpacing(16);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QString RouterErrorScreen::title() const
{
    return m_title->text();
}

QString RouterErrorScreen::details() const
{
    return m_details->text();
}
