// What the list view's tests share: storage items whose every answer a test sets,
// a small model over a tree of them (rows hand their item through STORAGE_ITEM_ROLE),
// an outline view shown in an active window with the four cells and the header, and a
// paint device that records the texts painted on it.
#pragma once

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QStandardItemModel>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <map>
#include <tuple>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "storagewindow/StorageItemRole.h"
#include "storagewindow/StorageItemText.h"
#include "storagewindow/StorageViewDnD.h"
#include "storagewindow/listview/StorageListCellView.h"
#include "storagewindow/listview/StorageListOutlineView.h"
#include "storagewindow/listview/StorageListTableHeaderView.h"
#include "support/StorageItemStub.h"

namespace listviewtest {

class TestItem : public testsupport::StorageItemStub {
public:
    TestItem(std::string name, bool folder) : m_name(std::move(name)), m_folder(folder) {}

    bool isFolder() const override { return m_folder; }
    std::string displayName() const override { return m_name; }
    std::optional<std::uint64_t> size() const override { return m_size; }
    std::optional<Date> date() const override { return m_date; }
    std::shared_ptr<StorageItem> parent() const override { return m_parent.lock(); }
    std::optional<Children> children() const override { return m_children; }
    StorageItemState state() const override { return m_state; }
    std::optional<double> uploadProgress() const override
    {
        ++progressReads;
        return m_progress;
    }
    bool canUpload() const override { return m_folder; }
    bool canCreateFolder() const override { return m_folder; }

    std::string m_name;
    bool m_folder;
    std::optional<std::uint64_t> m_size;
    std::optional<Date> m_date;
    std::weak_ptr<StorageItem> m_parent;
    std::optional<Children> m_children;
    StorageItemState m_state = StorageItemState::normal;
    std::optional<double> m_progress;
    mutable std::atomic<int> progressReads{0};
};

inline std::shared_ptr<TestItem> addChild(const std::shared_ptr<TestItem>& parent, std::string name, bool folder)
{
    auto child = std::make_shared<TestItem>(std::move(name), folder);
    child->m_parent = parent;
    if (!parent->m_children)
        parent->m_children = StorageItem::Children{};
    parent->m_children->push_back(child);
    return child;
}

// Four columns; every cached child of the shown folder, and below, is a row. Cells
// answer their item's present texts, as the list view's model does.
class TreeModel : public QStandardItemModel {
public:
    explicit TreeModel(const std::shared_ptr<StorageItem>& root) : QStandardItemModel(0, 4)
    {
        setHorizontalHeaderLabels({"Name", "Date", "Size", "Type"});
        addRows(invisibleRootItem(), *root);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            if (const auto item = storageItemAt(index))
                return storageitemtext::columnText(*item, index.column());
        return QStandardItemModel::data(index, role);
    }

    QModelIndex indexOf(const std::shared_ptr<StorageItem>& item, const QModelIndex& parent = {}) const
    {
        for (int row = 0; row < rowCount(parent); ++row) {
            const QModelIndex at = index(row, 0, parent);
            if (storageItemAt(at) == item)
                return at;
            if (const QModelIndex below = indexOf(item, at); below.isValid())
                return below;
        }
        return {};
    }

private:
    static void addRows(QStandardItem* parentRow, const StorageItem& parent)
    {
        const auto children = parent.children();
        if (!children)
            return;
        for (const auto& child : *children) {
            QList<QStandardItem*> cells;
            for (int column = 0; column < 4; ++column) {
                auto* cell = new QStandardItem(column == 0 ? QString::fromStdString(child->displayName()) : QString());
                cell->setEditable(false);
                cells.push_back(cell);
            }
            cells[0]->setData(storageItemVariant(child), STORAGE_ITEM_ROLE);
            parentRow->appendRow(cells);
            addRows(cells[0], *child);
        }
    }
};

// An outline view as the list view sets it up, in its own active window.
struct ShownList {
    explicit ShownList(const std::shared_ptr<StorageItem>& root, QSize size = QSize(700, 200),
                       std::shared_ptr<StorageViewDnD> dnd = nullptr)
        : model(root), tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning)
    {
        window.resize(size);
        view = new StorageListOutlineView(std::move(dnd), &window);
        view->setGeometry(0, 0, size.width(), size.height());
        header = new StorageListTableHeaderView(view);
        view->setHeader(header);
        view->setItemDelegateForColumn(0, new StorageListNameCellView(view));
        view->setItemDelegateForColumn(1, new StorageListDateCellView(view));
        view->setItemDelegateForColumn(2, new StorageListSizeCellView(view));
        view->setItemDelegateForColumn(3, new StorageListTypeCellView(view));
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setRootItem(root);
        view->setModel(&model);
        header->setCell(0, StorageListTableHeaderCell(Qt::AlignLeft, true));
        header->setCell(1, StorageListTableHeaderCell(Qt::AlignLeft, false));
        header->setCell(2, StorageListTableHeaderCell(Qt::AlignRight, false));
        header->setCell(3, StorageListTableHeaderCell(Qt::AlignLeft, false));
        header->resizeSection(0, 260);
        header->resizeSection(1, 170);
        header->resizeSection(2, 90);
        view->expandAll();
        window.show();
        window.activateWindow();
        view->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QModelIndex indexOf(const std::shared_ptr<StorageItem>& item, int column = 0) const
    {
        return model.indexOf(item).siblingAtColumn(column);
    }

    // The model outlives the window and the view in it.
    TreeModel model;
    QAbstractItemModelTester tester;
    QWidget window;
    StorageListOutlineView* view = nullptr;
    StorageListTableHeaderView* header = nullptr;
};

// Pixels of an image area that satisfy a test.
template <class Test>
int countPixels(const QImage& image, const QRect& area, Test test)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += test(QColor(image.pixel(x, y))) ? 1 : 0;
    return count;
}

inline bool isNearWhite(const QColor& c)
{
    return c.red() > 235 && c.green() > 235 && c.blue() > 235;
}

inline bool isDark(const QColor& c)
{
    return c.red() < 80 && c.green() < 80 && c.blue() < 80;
}

// The colour most pixels of an area have.
inline QRgb dominantColor(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (const auto& [color, count] : counts)
        if (count > most)
            std::tie(best, most) = std::tie(color, count);
    return best;
}

// How many pixels of an area are much lighter, and how many much darker, than the
// area's background: the text pixels of a cell, by the side they fall on.
struct TextPixels {
    int lighter = 0;
    int darker = 0;
};

inline TextPixels textPixels(const QImage& image, const QRect& area)
{
    const int background = qGray(dominantColor(image, area));
    TextPixels pixels;
    pixels.lighter = countPixels(image, area, [&](const QColor& c) { return qGray(c.rgb()) > background + 60; });
    pixels.darker = countPixels(image, area, [&](const QColor& c) { return qGray(c.rgb()) < background - 60; });
    return pixels;
}

// Records each text painted on it with where it was painted; draws nothing.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QPointF position;
        QString text;
        bool bold = false;
    };

    explicit TextRecorder(QSize size) : m_size(size), m_engine(this) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<Text> texts;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* owner) : QPaintEngine(AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            m_owner->texts.push_back({m_transform.map(p), item.text(), item.font().bold()});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder* m_owner;
        QTransform m_transform;
    };

    QSize m_size;
    mutable Engine m_engine;
};

// The texts a widget paints, by rendering it onto a recorder.
inline std::vector<TextRecorder::Text> paintedTexts(QWidget& widget)
{
    TextRecorder recorder(widget.size());
    widget.render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
    return recorder.texts;
}

// What is painted inside a rectangle of the widget, left to right: one line split into
// runs (fonts fall back per script) comes back whole.
inline QString textIn(std::vector<TextRecorder::Text> texts, const QRect& area)
{
    std::stable_sort(texts.begin(), texts.end(),
                     [](const auto& a, const auto& b) { return a.position.x() < b.position.x(); });
    QString found;
    for (const auto& text : texts)
        if (area.contains(text.position.toPoint()))
            found += text.text;
    return found;
}

}  // namespace listviewtest
