/*
 * Shows a modal card listing the screens and, if there are any, the windows as checkable buttons,
 * and hands back the source picked. m_sources holds the screens followed by the windows, and a
 * button's id in m_group is its index there, so one group spans both pages and chosen needs only
 * the checked id. pickScreenSource drives it all: it opens the picker on the overlay host, waits
 * for finished, then reads the choice.
 */
#include "screens/room/screen_source_picker.h"

#include "components/buttons/segmented_control.h"
#include "components/feedback/alert_card.h"
#include "components/feedback/feedback_style.h"
#include "components/feedback/overlay_host.h"
#include "components/style/app_icons.h"
#include "components/style/app_style.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace {

// The picker's texts are the media client's own, the same in every language.
QString chooseText()
{
    return QStringLiteral("Choose what to share");
}

QString sourceSheet()
{
    return QStringLiteral("QPushButton { color: white; text-align: left; padding: 10px 12px; border-radius: 10px;"
                          " background: rgba(255, 255, 255, 0.06); border: 1px solid rgba(255, 255, 255, 0.10); }"
                          "QPushButton:checked { background: rgba(68, 138, 255, 0.25); border: 1px solid #448AFF; }"
                          "QPushButton:focus { border: 1px solid white; }");
}

QString actionSheet()
{
    // The mask drops the alpha byte, and the zero-filled width of 6 keeps leading zeros:
    // 0xFF0080FF becomes #0080ff, not #80ff.
    return QStringLiteral("QPushButton { color: #%1; border: none; padding: 8px 12px; }"
                          "QPushButton:disabled { color: rgba(255, 255, 255, 0.38); }"
                          "QPushButton:focus { text-decoration: underline; }")
        .arg(feedbackstyle::dialogButtonText & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

QList<ScreenSource> ScreenSourcePicker::qtScreens()
{
    QList<ScreenSource> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        // QScreen gives its size in device-independent pixels, so a 3840 × 2160 screen scaled to
        // 200% is listed as 1920 × 1080.
        const QSize size = screen->size();
        screens.append({ScreenSource::screenId(screen->name()),
                        QStringLiteral("%1 (%2 × %3)").arg(screen->name()).arg(size.width()).arg(size.height()),
                        false});
    }
    return screens;
}

ScreenSourcePicker::ScreenSourcePicker(QList<ScreenSource> screens, QList<ScreenSource> windows, QWidget *parent)
    : ModalBarrier(parent)
    , m_sources(screens + windows)
    , m_tabs(new SegmentedControl)
    , m_pages(new QStackedWidget)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("screenSourcePicker"));
    auto *card = new AlertCard(feedbackstyle::dialogNeutralBorder);
    card->setMinimumWidth(feedbackstyle::dialogMinWidth + 120);
    auto *heading = new QLabel(chooseText(), card);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setFont(style::bodyFont(feedbackstyle::dialogTitlePixelSize, QFont::DemiBold));
    heading->setStyleSheet(QStringLiteral("background: transparent; color: white;"));

    m_tabs->setParent(card);
    m_tabs->setObjectName(QStringLiteral("screenSourceTabs"));
    QStringList tabs{QStringLiteral("Entire Screen")};
    if (!windows.isEmpty())
        tabs << QStringLiteral("Window");
    m_tabs->setSegments(tabs);
    // With screens alone there is nothing to switch between, so the single tab is hidden.
    m_tabs->setVisible(tabs.size() > 1);
    m_pages->setParent(card);
    m_pages->addWidget(sourceList(screens, 0));
    // Window ids carry on where the screens end: with 2 screens, the first window gets id 2, its
    // index in m_sources. The page is added under the same condition as its tab, which keeps the
    // two in step.
    if (!windows.isEmpty())
        m_pages->addWidget(sourceList(windows, int(screens.size())));
    // The tab's index is used directly as the page's index, so tabs and pages must be added in the
    // same order.
    connect(m_tabs, &SegmentedControl::activated, m_pages, &QStackedWidget::setCurrentIndex);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), card);
    m_cancel->setObjectName(QStringLiteral("screenSourceCancel"));
    m_share = new QPushButton(QStringLiteral("Share"), card);
    m_share->setObjectName(QStringLiteral("screenSourceShare"));
    m_share->setEnabled(false);
    for (QPushButton *button : {m_cancel, m_share}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(style::bodyFont(style::fontSize::body, QFont::DemiBold));
        button->setStyleSheet(actionSheet());
    }
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(rejected); });
    connect(m_share, &QPushButton::clicked, this, [this] {
        // Without a source to return, the click leaves the picker open.
        if (chosen())
            done(accepted);
    });
    // A button group is exclusive by default, so after the first click one source stays checked
    // and Share needn't be disabled again.
    connect(m_group, &QButtonGroup::idClicked, this, [this] { m_share->setEnabled(true); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_share);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(feedbackstyle::dialogPadding, feedbackstyle::dialogPadding, feedbackstyle::dialogPadding,
                               feedbackstyle::dialogPadding / 2);
    layout->setSpacing(style::spacing::l);
    layout->addWidget(heading);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    setCard(card);
    setAccessibleName(chooseText());
}

// Builds one page of buttons. firstIndex is the place in m_sources of the list's first entry; the
// page owns the buttons, while m_group only ties them together across pages.
QWidget *ScreenSourcePicker::sourceList(const QList<ScreenSource> &sources, int firstIndex)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style::spacing::s);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const ScreenSource &source = sources[i];
        auto *button = new QPushButton(source.name, page);
        button->setObjectName(QStringLiteral("screenSource_") + source.id);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(style::bodyFont(style::fontSize::body));
        button->setStyleSheet(sourceSheet());
        button->setIcon(QIcon(
            iconPixmap(source.isWindow ? AppIcon::description : AppIcon::monitor, 20, Qt::white, devicePixelRatioF())));
        // The id has to be given: left to itself, QButtonGroup hands out negative ids, which
        // chosen takes as no choice.
        m_group->addButton(button, firstIndex + int(i));
        column->addWidget(button);
    }
    column->addStretch(1);
    return page;
}

std::optional<ScreenSource> ScreenSourcePicker::chosen() const
{
    // checkedId is -1 while nothing is checked, which the range check below turns into no source.
    const int id = m_group->checkedId();
    if (id < 0 || id >= m_sources.size())
        return std::nullopt;
    return m_sources.at(id);
}

QList<QAbstractButton *> ScreenSourcePicker::sourceButtons() const
{
    return m_group->buttons();
}

QCoro::Task<std::optional<ScreenSource>> pickScreenSource(QWidget *context, QList<ScreenSource> windows)
{
    // With no widget to open over, the answer is the same as for a cancelled picker.
    if (!context || !context->window())
        co_return std::nullopt;
    // The picker may be deleted while the coroutine is suspended. QPointer then becomes null,
    // which is why it is tested again after the wait.
    QPointer<ScreenSourcePicker> picker = new ScreenSourcePicker(ScreenSourcePicker::qtScreens(), windows);
    OverlayHost::of(context).openModal(picker);
    auto finished = qCoro(picker.data(), &ModalBarrier::finished);
    const int result = co_await std::move(finished);
    if (result != ModalBarrier::accepted || !picker)
        co_return std::nullopt;
    // chosen returns a copy, so the result doesn't depend on the picker staying alive.
    co_return picker->chosen();
}
