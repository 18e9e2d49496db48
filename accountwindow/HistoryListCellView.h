// One row of the history list: on the left the entry's thumbnail, the icon of its
// file's type or the placeholder image; to the right three lines (the file name, the
// account's kind and name, the date and the message); and the remove button, which
// the list adds. Every row image has the placeholder's size.
//
// The thumbnail file is read and scaled on the global queue, at most once each time
// the row is given an entry or refreshed; the result comes back through the main
// queue and is taken only while the build's id is still the row's (a row given
// another entry meanwhile drops it).
//
// Made and reused by its HistoryListView, which fills it with set(); it keeps the
// list weakly, the entry and the account strongly. Main thread only; the build holds
// only a QPointer to the row and touches none of its fields.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "account/Account.h"
#include "accountwindow/AccountCellViewBase.h"
#include "accountwindow/History.h"

class HistoryListView;

class HistoryListCellView : public AccountCellViewBase {
public:
    // Where a row puts its parts, y measured up from its bottom edge: the image and the
    // three lines, top first.
    struct Layout {
        QRectF image;
        std::array<QRectF, 3> lines;
    };

    // The parts of a row of `bounds` for images of `imageSize`: the lines' bottoms at
    // 42, 24 and 4; a line whose rectangle meets the shown buttons' frame ends at its
    // left edge. `lineHeights` are the measured heights, top line first.
    static Layout layout(const QSizeF& bounds, const QSizeF& imageSize, const QRectF& buttonsFrame,
                         const std::array<double, 3>& lineHeights);
    // The three texts of an entry, top line first; without an account its names are "".
    static std::array<QString, 3> lineTexts(const History& history, const Account* account);

    // The placeholder, "HistoryNoThumbnailImage", loaded once.
    static const QIcon& NO_THUMBNAIL_IMAGE();
    // The size of every row image: the placeholder's.
    static QSize imageSize();
    // The thumbnail file stretched over an image of `size`; a null image when the file
    // is missing or holds no image. Any thread.
    static QImage makeThumbnailImage(const std::string& path, const QSize& size);

    HistoryListCellView();

    // Gives the row its list, entry and account, and starts its image afresh.
    void set(HistoryListView* tableView, std::shared_ptr<History> history, std::shared_ptr<Account> account);
    // Forgets the row image, so the next drawing reads the thumbnail file again.
    void resetImage();

    HistoryListView* tableView() const { return m_tableView; }
    const std::shared_ptr<History>& history() const { return m_history; }
    const std::shared_ptr<Account>& account() const { return m_account; }
    // The finished row image of an entry with a thumbnail path; none before it is built.
    const std::optional<QIcon>& image() const { return m_image; }
    // The build whose result the row still takes; none when none runs.
    const std::optional<QString>& buildingImageID() const { return m_buildingImageID; }

    // The image to draw now; starts the thumbnail's build when it is due.
    virtual QIcon buildImage();
    // A build's result (null: no image in the file); ignored unless `buildID` is the
    // row's current build.
    void didBuildImage(const QString& buildID, const QImage& image);

    // Selects the row alone before its button acts, unless it is selected already.
    void clicked() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon typeIcon() const;

    QPointer<HistoryListView> m_tableView;
    std::shared_ptr<History> m_history;
    std::shared_ptr<Account> m_account;
    std::optional<QIcon> m_image;
    bool m_buildingImage = false;
    std::optional<QString> m_buildingImageID;
};
