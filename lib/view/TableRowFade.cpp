#include "lib/view/TableRowFade.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

// Inserted rows under one parent, as the model numbers them now.
struct TableRowFade::Run {
    QPersistentModelIndex parent;
    bool atTop = false;  // the parent is the model's root, which has no persistent index
    int first = 0;
    int last = 0;

    bool isUnder(const QModelIndex& index) const { return atTop ? !index.isValid() : parent.isValid() && parent == index; }
    // Its parent left the model.
    bool isGone() const { return !atTop && !parent.isValid(); }
    bool holds(const QModelIndex& row) const { return row.row() >= first && row.row() <= last && isUnder(row.parent()); }
};

// One insertion or removal: its animation and what it fades.
struct TableRowFade::Fade {
    QVariantAnimation* animation = nullptr;  // a child of the fade widget
    std::vector<Run> pending;                // inserted, not yet looked for among the rows in sight
    std::vector<QPersistentModelIndex> rows; // inserted and found in sight
    QPixmap picture;                         // the leaving rows
    QPoint pictureAt;

    ~Fade() { delete animation; }
    double shown() const { return animation->currentValue().toDouble(); }
    bool isDone() const
    {
        return animation->state() == QAbstractAnimation::Stopped || (pending.empty() && rows.empty() && picture.isNull());
    }
};

TableRowFade::TableRowFade(QAbstractItemView& view) : QWidget(&view), m_view(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    view.installEventFilter(this);
    view.viewport()->installEventFilter(this);
    follow();
}

TableRowFade::~TableRowFade() = default;

TableRowFade::Change::Change(TableRowFade& fade) : m_fade(fade)
{
    if (m_fade.m_changeDepth++ > 0)
        return;
    m_fade.follow();
    m_fade.m_capturing = m_fade.m_view.isVisible();
    m_fade.m_changeHasPicture = false;
}

TableRowFade::Change::~Change()
{
    if (--m_fade.m_changeDepth > 0)
        return;
    m_fade.m_capturing = false;
    m_fade.m_capture = nullptr;
    m_fade.m_changeHasPicture = false;
}

void TableRowFade::follow()
{
    QAbstractItemModel* model = m_view.model();
    if (model == m_followed)
        return;
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = model;
    if (!model)
        return;
    connect(model, &QAbstractItemModel::rowsInserted, this, &TableRowFade::rowsInserted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TableRowFade::rowsRemoved);
    // Rows that move or re-sort cannot be followed by number: those not yet found in
    // sight do not fade.
    connect(model, &QAbstractItemModel::rowsMoved, this, &TableRowFade::forgetPending);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TableRowFade::forgetPending);
    connect(model, &QAbstractItemModel::modelReset, this, &TableRowFade::forgetPending);
}

TableRowFade::Fade& TableRowFade::start()
{
    auto fade = std::make_unique<Fade>();
    fade->animation = new QVariantAnimation(this);
    fade->animation->setStartValue(0.0);
    fade->animation->setEndValue(1.0);
    fade->animation->setDuration(DURATION_MS);
    connect(fade->animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Queued: the finished animation is deleted there.
    connect(fade->animation, &QAbstractAnimation::finished, this, &TableRowFade::prune, Qt::QueuedConnection);
    fade->animation->start();
    m_fades.push_back(std::move(fade));
    if (isHidden()) {
        setGeometry(m_view.viewport()->geometry());
        show();
    }
    update();
    return *m_fades.back();
}

std::vector<TableRowFade::RowInSight> TableRowFade::rowsInSight() const
{
    std::vector<RowInSight> rows;
    if (!m_view.isVisible() || !m_view.model())
        return rows;
    const QWidget* viewport = m_view.viewport();
    for (int y = 0; y < viewport->height();) {
        const QModelIndex at = m_view.indexAt(QPoint(1, y));
        if (!at.isValid())
            break;
        const QRect rect = m_view.visualRect(at);
        if (rect.bottom() < y)
            break;
        rows.push_back({at.siblingAtColumn(0), QRect(0, rect.top(), viewport->width(), rect.height())});
        y = rect.bottom() + 1;
    }
    return rows;
}

bool TableRowFade::takesPicture() const { return m_view.isVisible() && !(m_changeDepth > 0 && m_changeHasPicture); }

void TableRowFade::fadeOutBelow(int top)
{
    if (!takesPicture())
        return;
    QWidget* viewport = m_view.viewport();
    top = std::max(0, top);
    if (top >= viewport->height())
        return;
    const QRect area(0, top, viewport->width(), viewport->height() - top);
    QPixmap picture = viewport->grab(area);
    Fade& fade = start();
    fade.picture = std::move(picture);
    fade.pictureAt = area.topLeft();
    if (m_changeDepth > 0)
        m_changeHasPicture = true;
}

void TableRowFade::rowsInserted(const QModelIndex& parent, int first, int last)
{
    const int count = last - first + 1;
    for (const auto& fade : m_fades) {
        for (Run& run : fade->pending) {
            if (!run.isUnder(parent) || run.last < first)
                continue;
            if (run.first >= first)
                run.first += count;
            run.last += count;
        }
    }
    if (!m_capturing)
        return;
    if (!m_capture)
        m_capture = &start();
    auto& runs = m_capture->pending;
    if (!runs.empty() && runs.back().last + 1 == first && runs.back().isUnder(parent)) {
        runs.back().last = last;
        return;
    }
    runs.push_back(Run{QPersistentModelIndex(parent), !parent.isValid(), first, last});
}

void TableRowFade::rowsRemoved(const QModelIndex& parent, int first, int last)
{
    const int count = last - first + 1;
    for (const auto& fade : m_fades) {
        auto& runs = fade->pending;
        for (Run& run : runs) {
            if (!run.isUnder(parent) || run.last < first)
                continue;
            // The rows kept: before the removed ones as they were, after them moved up.
            run.first = run.first < first ? run.first : std::max(first, run.first - count);
            run.last = run.last > last ? run.last - count : first - 1;
        }
        runs.erase(std::remove_if(runs.begin(), runs.end(),
                                  [](const Run& run) { return run.isGone() || run.first > run.last; }),
                   runs.end());
    }
}

void TableRowFade::forgetPending()
{
    for (const auto& fade : m_fades)
        fade->pending.clear();
}

void TableRowFade::resolve(const std::vector<RowInSight>& sight)
{
    for (const auto& fade : m_fades) {
        for (const RowInSight& row : sight) {
            if (std::any_of(fade->pending.begin(), fade->pending.end(),
                            [&](const Run& run) { return run.holds(row.index); }))
                fade->rows.emplace_back(row.index);
        }
        fade->pending.clear();
    }
}

void TableRowFade::prune()
{
    const auto done = [](const auto& fade) { return fade->isDone(); };
    if (m_capture && done(m_capture))
        m_capture = nullptr;
    m_fades.erase(std::remove_if(m_fades.begin(), m_fades.end(), done), m_fades.end());
    if (m_fades.empty())
        hide();
    else
        update();
}

void TableRowFade::stop()
{
    m_capture = nullptr;
    m_fades.clear();
    hide();
}

double TableRowFade::opacity(const QModelIndex& row) const
{
    const QModelIndex index = row.siblingAtColumn(0);
    double opacity = 1.0;
    for (const auto& fade : m_fades) {
        const bool fading =
            std::any_of(fade->rows.begin(), fade->rows.end(), [&](const auto& shown) { return shown == index; }) ||
            std::any_of(fade->pending.begin(), fade->pending.end(), [&](const Run& run) { return run.holds(index); });
        if (fading)
            opacity = std::min(opacity, fade->shown());
    }
    return opacity;
}

QRect TableRowFade::pictureRect() const
{
    QRect rect;
    for (const auto& fade : m_fades) {
        if (!fade->picture.isNull())
            rect |= QRect(fade->pictureAt, fade->picture.deviceIndependentSize().toSize());
    }
    return rect;
}

bool TableRowFade::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_view && event->type() == QEvent::Hide) {
        stop();
    } else if (watched == m_view.viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        if (!isHidden())
            setGeometry(m_view.viewport()->geometry());
    }
    return false;
}

void TableRowFade::paintEvent(QPaintEvent*)
{
    // The rows in sight are asked only while inserted rows fade in.
    const bool veils =
        std::any_of(m_fades.begin(), m_fades.end(), [](const auto& fade) { return !fade->pending.empty() || !fade->rows.empty(); });
    const auto sight = veils ? rowsInSight() : std::vector<RowInSight>{};
    resolve(sight);
    const QColor background = m_view.viewport()->palette().color(m_view.viewport()->backgroundRole());
    QPainter painter(this);
    bool anyLeft = false;
    for (const auto& fade : m_fades) {
        const double shown = fade->shown();
        if (!fade->picture.isNull()) {
            painter.setOpacity(1.0 - shown);
            painter.drawPixmap(fade->pictureAt, fade->picture);
            painter.setOpacity(1.0);
        }
        if (!fade->rows.empty()) {
            // A row painted at opacity t over the background looks as the row under the
            // background at 1 - t.
            QColor veil = background;
            veil.setAlphaF(float(1.0 - shown));
            for (const RowInSight& row : sight) {
                if (std::any_of(fade->rows.begin(), fade->rows.end(), [&](const auto& index) { return index == row.index; }))
                    painter.fillRect(row.rect, veil);
            }
        }
        anyLeft = anyLeft || !fade->isDone();
    }
    if (!anyLeft)
        QMetaObject::invokeMethod(this, &TableRowFade::prune, Qt::QueuedConnection);
}
