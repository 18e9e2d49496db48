// The list view's column header. StorageListTableHeaderCell draws one column's title,
// bold, at its margin, and the column's own sort triangle where m_isAscending is set;
// StorageListTableHeaderView is the header that paints every section through its cell.
//
// The triangle is the header's own: QHeaderView's sort indicator is not used, as
// setting it would make a sortable view sort. The list view makes the header, sets one
// cell per column and changes only m_isAscending afterwards, then calls update(). The
// header owns its cells; it is owned by its view (Qt parent). Main thread only.
#pragma once

#include <QHeaderView>
#include <optional>
#include <vector>

class StorageListTableHeaderCell {
public:
    static constexpr double NAME_MARGIN = 6.0;
    static constexpr double MARGIN = 10.0;

    // Left alignment puts the title at the left margin, any other at the right one.
    StorageListTableHeaderCell(Qt::Alignment alignment, bool isName) : m_alignment(alignment), m_isName(isName) {}

    // Draws the title (in the painter's font, made bold) and the sort triangle into
    // the section's frame.
    void drawInterior(QPainter& painter, const QRect& frame, const QString& title, const QPalette& palette) const;
    // Where the triangle goes in a frame.
    QRectF indicatorRect(const QRect& frame) const;

    const Qt::Alignment m_alignment;
    const bool m_isName;
    // None: no triangle; true: ascending (pointing up); false: descending.
    std::optional<bool> m_isAscending;
};

class StorageListTableHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit StorageListTableHeaderView(QWidget* parent = nullptr);

    // The cell of the logical section; sections without one paint as a plain header.
    void setCell(int logicalIndex, const StorageListTableHeaderCell& cell);
    StorageListTableHeaderCell* cell(int logicalIndex);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    std::vector<std::optional<StorageListTableHeaderCell>> m_cells;
};
