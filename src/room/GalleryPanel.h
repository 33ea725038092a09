#pragma once
// The gallery: the pictures the game took (room captures and character pictures, from the
// pictures folder) in a grid, newest first. A tap opens a picture full screen, where it can be
// shared the way a capture is, or deleted after a question. The grid follows the folder: pictures
// deleted outside the game vanish when the gallery next looks (on opening, when the game comes
// back to the front, and every two seconds while it is up).
//
// Thumbnails are decoded on worker threads (GalleryThumbnails) and only for the rows near what is
// on screen, so a folder of hundreds of pictures opens at once and holds a few screens of
// thumbnails in memory, not all of them.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/ILoader.h"
#include "engine/Object.h"
#include "platform/PictureList.h"
#include "shell/PanelBase.h"

class GalleryThumbnails;
namespace engine {
class CanvasGroup;
class Image;
class Node;
class Text;
struct Sprite;
}  // namespace engine

class GalleryPanel : public PanelBase {
public:
    static const char* Name() { return "GalleryPanel"; }
    static inline GalleryPanel* _instance = nullptr;
    GalleryPanel();
    ~GalleryPanel() override;

    static constexpr const char* kCellTemplate = "Prefabs/Room/GalleryCell";
    static constexpr const char* kContentPath = "BG/Scroll View/Viewport/mask2d/Content";
    // Text ids: the title, the empty gallery, the delete question, a delete that failed.
    static constexpr int kTitleTextId = 10400;
    static constexpr int kEmptyTextId = 10401;
    static constexpr int kDeleteAskTextId = 10402;
    static constexpr int kDeleteFailedTextId = 10403;
    // Rows of thumbnails kept above and below the rows on screen.
    static constexpr int kRowsAround = 3;
    static constexpr float kRefreshSeconds = 2.0f;

    struct Cell {
        platform::PictureEntry entry;
        engine::Weak<engine::Node> node;
        engine::Weak<engine::Image> picture;
        std::shared_ptr<engine::Sprite> sprite;
        bool requested = false;
    };

    void OnInit() override;
    void Inited() override;
    void OnShow(const std::vector<std::any>& para) override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnDestroy() override;

    // Lists the folder again and rebuilds the grid when what it holds changed.
    void Refresh();
    // Opens the picture at `index` of the grid full screen (false when it is gone).
    bool OpenPicture(size_t index);
    void CloseViewer();
    // The open picture: shared as a capture is; deleted once the player said yes.
    void ShareOpen();
    void AskDelete();
    void DeleteOpen();

    const std::vector<Cell>& Cells() const { return cells_; }
    std::optional<size_t> OpenIndex() const { return open_; }
    // Thumbnails being decoded or waiting to be (for tests and the benchmark).
    size_t PendingThumbnails() const;
    std::string Folder() const { return folder_; }

private:
    void Build();
    void ShowRows();
    void TakeDecoded();
    void SetViewerShown(bool shown);
    void SetAskShown(bool shown);
    engine::Node* Ui(const char* path) const;

    std::string folder_;
    std::vector<Cell> cells_;
    std::vector<std::pair<std::string, int64_t>> listed_;  // what the grid was built from
    TemplatePtr cellTemplate_;
    std::unique_ptr<GalleryThumbnails> decoder_;
    std::optional<size_t> open_;
    uint64_t openKey_ = 0;
    uint64_t opened_ = 0;      // pictures opened full screen, for their decode's key
    uint64_t generation_ = 0;  // bumped with every rebuild; part of every key
    float sinceRefresh_ = 0;
    bool built_ = false;
    int thumbWidth_ = 0, thumbHeight_ = 0;
};
