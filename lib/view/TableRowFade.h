// The fade of rows that come and go in a list's item view (the table of every
// TableViewBase, the storage list's tree):
// - inserted rows take their place and height at once; only their painting goes from
//   transparent to opaque, as a veil of the viewport's background over them thins out;
// - before rows leave, the viewport is pictured from the first of them in sight down,
//   and the picture fades out over the rows that closed up.
// It is a widget over the viewport, shown only while a fade runs and transparent to the
// mouse, so clicks, selection and drags reach the rows beneath at once; a removed row
// is pixels, never read again. Only rows in sight cost: inserted rows are looked for
// among the rows in sight when the view next paints, and a removal of any size takes
// one picture of the part in sight. A view not shown fades nothing; hiding it ends
// every fade, and the animations are children of this widget, which goes with the view.
//
// Made by the view's owner as a child of the view once the view has its model and
// header, so that it lies above the viewport and below what comes later (a waiting
// view). Main thread only.
#pragma once

#include <QModelIndexList>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;
class QVariantAnimation;

class TableRowFade : public QWidget {
    Q_OBJECT
public:
    static constexpr int DURATION_MS = 200;

    explicit TableRowFade(QAbstractItemView& view);
    ~TableRowFade() override;

    // One change of the rows made of several steps: the rows the model inserts while
    // one lives fade in together, and only the first fadeOutBelow within takes a
    // picture. Changes nest; the outermost ends the change.
    class Change {
    public:
        explicit Change(TableRowFade& fade);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        TableRowFade& m_fade;
    };

    // The rows in sight, top down, as indexes of column 0 with their rectangles in
    // viewport coordinates; none while the view is not shown.
    struct RowInSight {
        QModelIndex index;
        QRect rect;
    };
    std::vector<RowInSight> rowsInSight() const;

    // Whether fadeOutBelow would take a picture now: the view is shown and the change
    // under way has none yet.
    bool takesPicture() const;
    // Before rows leave: pictures the viewport from `top` (viewport y, the top of the
    // first leaving row in sight) down, and fades the picture out over what follows.
    void fadeOutBelow(int top);

    // How opaque the row is painted now: below 1 while it fades in.
    double opacity(const QModelIndex& row) const;
    bool isFading() const { return !m_fades.empty(); }
    // Where the pictures of leaving rows lie now (viewport coordinates); empty when none.
    QRect pictureRect() const;
    // Ends every fade at once.
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Run;
    struct Fade;

    void follow();
    Fade& start();
    // Looks for the inserted rows among those in sight; the rest no longer fade.
    void resolve(const std::vector<RowInSight>& sight);
    void prune();
    void rowsInserted(const QModelIndex& parent, int first, int last);
    void rowsRemoved(const QModelIndex& parent, int first, int last);
    void forgetPending();

    QAbstractItemView& m_view;
    QPointer<QAbstractItemModel> m_followed;
    std::vector<std::unique_ptr<Fade>> m_fades;
    int m_changeDepth = 0;
    Fade* m_capture = nullptr;  // the insertions of the change under way, while it has any
    bool m_changeHasPicture = false;
    bool m_capturing = false;
};
