/*
 * Keeps a grid of cells in step with a picture folder and shows one picture full screen on
 * request. Refresh compares the folder's listing with the one the grid was built from and rebuilds
 * on a difference. ShowRows requests thumbnails near the scroll position and lets distant ones go,
 * and TakeDecoded turns finished decodes into sprites. Results arrive after the grid or the open
 * picture may have changed, so each key says what its result was for and stale ones are dropped.
 * OnInit has to create the decoder and the cell template before the first Refresh.
 */
#include "room/GalleryPanel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "assets/LoaderManager.h"
#include "book/Tools.h"
#include "data/LanguageManager.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/LayoutGroup.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Text.h"
#include "engine/Texture.h"
#include "engine/UsableCores.h"
#include "platform/PictureFiles.h"
#include "room/GalleryThumbnails.h"
#include "shell/Helper.h"
#include "shell/PanelController.h"
#include "shell/ToastTip.h"

namespace {
// A key the full-screen picture's decode carries; thumbnails carry generation and index.
constexpr uint64_t kFullPicture = uint64_t{1} << 63;

// The rebuild number fills the high 32 bits and the cell index the low 32: generation 3, index 5
// gives 0x300000005. TakeDecoded takes it apart the same way. Generations below 2^31 leave bit 63
// clear, which is what separates these keys from full-screen ones.
uint64_t ThumbKey(uint64_t generation, size_t index) {
    return (generation << 32) | static_cast<uint32_t>(index);
}

void SetLabel(engine::Node* n, const std::string& text) {
    if (auto* label = n ? n->GetComponent<engine::Text>() : nullptr) label->SetText(text);
}

// Named after the picture's file, so the scene dump says which picture a cell shows.
std::shared_ptr<engine::Sprite> SpriteOf(const engine::ImageRGBA& image, const std::string& name) {
    auto texture = engine::Texture::FromImage(image);
    return texture ? engine::Sprite::Whole(std::move(texture), name) : nullptr;
}
}  // namespace

GalleryPanel::GalleryPanel() = default;
GalleryPanel::~GalleryPanel() = default;

void GalleryPanel::OnInit() {
    PanelPath = "Panel/GalleryPanel";
    panelOrder = PanelOrder::CanvasWindows;
    cacheType = CacheType::RealTime;
    ILoader* loader = LoaderManager::Instance().loader.get();
    if (!loader) throw std::runtime_error("the gallery needs a loader");
    cellTemplate_ = loader->LoadTemplate(kCellTemplate);
    if (!cellTemplate_)
        throw std::runtime_error(std::string("no gallery cell template at \"") + kCellTemplate + "\"");
    // Two decoders leave the main thread and one more core to the game; one on a two-core phone.
    decoder_ = std::make_unique<GalleryThumbnails>(std::clamp(engine::UsableCores() - 1, 1u, 3u));
}

// Null when the panel has no transform; callers test the result before using it.
engine::Node* GalleryPanel::Ui(const char* path) const {
    return panelTransform ? panelTransform->Find(path) : nullptr;
}

void GalleryPanel::Inited() {
    _instance = this;
    // Click handlers keep this weak reference instead of a raw this, so a click arriving after the
    // panel has gone finds null and does nothing.
    engine::Weak<GalleryPanel> self = this;
    auto wire = [&](const char* path, void (GalleryPanel::*action)()) {
        auto* button = panelTransform->Get(path).GetComponent<engine::Button>();
        // A layout without the button component stops the panel here, instead of showing a button
        // that does not react.
        if (!button) throw std::runtime_error(std::string("GalleryPanel: \"") + path + "\" is not a button");
        OnClickEventForButton(button, [self, action] {
            if (GalleryPanel* p = self.Get()) (p->*action)();
        });
    };
    wire("BG/Close", &PanelBase::Close);
    wire("Viewer/Bar/Close", &GalleryPanel::CloseViewer);
    wire("Viewer/Bar/Share", &GalleryPanel::ShareOpen);
    wire("Viewer/Bar/Delete", &GalleryPanel::AskDelete);
    wire("Viewer/Ask/bg/Yes", &GalleryPanel::DeleteOpen);
    auto no = [self] {
        if (GalleryPanel* p = self.Get()) p->SetAskShown(false);
    };
    OnClickEventForButton(panelTransform->Get("Viewer/Ask/bg/No").GetComponent<engine::Button>(), no);
    OnClickEventForButton(panelTransform->Get("Viewer/Ask/bg/Close").GetComponent<engine::Button>(), no);

    SetLabel(Ui("BG/Head/Text"), LanguageManager::Text(kTitleTextId));
    SetLabel(Ui("BG/Empty"), LanguageManager::Text(kEmptyTextId));
    SetLabel(Ui("Viewer/Ask/bg/Text"), LanguageManager::Text(kDeleteAskTextId));
    SetLabel(Ui("Viewer/Ask/bg/Yes/Text"), LanguageManager::Text(10018));
    SetLabel(Ui("Viewer/Ask/bg/No/Text"), LanguageManager::Text(10019));

    // Thumbnails fit the cell as drawn on this screen, so none is larger than it shows.
    engine::Vec2 cell{300, 533};
    if (engine::Node* content = Ui(kContentPath))
        if (auto* grid = content->GetComponent<engine::GridLayoutGroup>()) cell = grid->cellSize;
    float scale = 1.f;
    if (auto* canvas = panelTransform->GetComponentInParent<engine::Canvas>()) scale = canvas->scaleFactor();
    // Canvas units times the canvas scale give screen pixels: 300 by 533 at scale 1.5 becomes 450
    // by 800, the height rounded up from 799.5. The floor of 16 also keeps the width above zero,
    // which GalleryThumbnails::Run would take as a request not to scale.
    thumbWidth_ = std::max(16, static_cast<int>(std::ceil(cell.x * scale)));
    thumbHeight_ = std::max(16, static_cast<int>(std::ceil(cell.y * scale)));
    SetViewerShown(false);
}

void GalleryPanel::OnShow(const std::vector<std::any>&) {
    // Asked for at each opening; the Refresh that follows returns early when the listing is the
    // one already shown, so reopening an unchanged gallery keeps its cells and thumbnails.
    folder_ = platform::PicturesFolder();
    Refresh();
}

void GalleryPanel::OnDestroy() {
    // Cleared only while it still points here, so a panel that registered itself later stays
    // reachable.
    if (_instance == this) _instance = nullptr;
    // Destroying the decoder joins its threads, so this waits for pictures being decoded at that
    // moment. Update and PendingThumbnails test for the missing decoder afterwards.
    decoder_.reset();
}

void GalleryPanel::OnApplicationFocus(bool hasFocus) {
    if (hasFocus) Refresh();
}

size_t GalleryPanel::PendingThumbnails() const {
    return decoder_ ? decoder_->Pending() : 0;
}

void GalleryPanel::Refresh() {
    // Reset before the early return below, so an unchanged folder also waits a full interval
    // before it is listed again.
    sinceRefresh_ = 0;
    std::vector<platform::PictureEntry> found = platform::ListPictures(folder_);
    std::vector<std::pair<std::string, int64_t>> listed;
    listed.reserve(found.size());
    for (const auto& e : found) listed.emplace_back(e.name, e.modified);
    // Name, modification time and order all count, so a file rewritten under its old name causes a
    // rebuild. built_ lets the first call through for an empty folder, where both lists are empty
    // and the comparison alone would skip showing the empty text.
    if (built_ && listed == listed_) return;
    built_ = true;
    listed_ = std::move(listed);

    // Thumbnails already made stay with their picture; the rest are asked for again.
    std::map<std::pair<std::string, int64_t>, std::shared_ptr<engine::Sprite>> kept;
    for (auto& c : cells_)
        if (c.sprite) kept[{c.entry.name, c.entry.modified}] = std::move(c.sprite);
    std::string openName;
    // open_ is an index into the cells about to be thrown away, so the name is what carries the
    // open picture across the rebuild.
    if (open_ && *open_ < cells_.size()) openName = cells_[*open_].entry.name;

    decoder_->Clear();
    // Clear reaches only requests still waiting. A thumbnail a worker has already started comes
    // back later with the old number in its key, and TakeDecoded ignores it.
    ++generation_;
    engine::Node* content = Ui(kContentPath);
    if (!content) throw std::runtime_error(std::string("GalleryPanel: no \"") + kContentPath + "\"");
    for (size_t i = 0; i < content->ChildCount(); ++i) engine::Node::Destroy(content->GetChild(i));
    cells_.clear();
    cells_.reserve(found.size());
    engine::Weak<GalleryPanel> self = this;
    for (size_t i = 0; i < found.size(); ++i) {
        Cell cell;
        cell.entry = std::move(found[i]);
        engine::Node* node = cellTemplate_->Instantiate(content);
        node->SetName("Picture" + std::to_string(i));
        cell.node = node;
        if (engine::Node* pic = node->Find("Picture")) {
            cell.picture = pic->GetComponent<engine::Image>();
            pic->SetActive(false);
        }
        if (auto it = kept.find({cell.entry.name, cell.entry.modified}); it != kept.end()) {
            cell.sprite = it->second;
            // A kept sprite counts as requested: ShowRows then neither decodes it again nor
            // overlooks it when the row scrolls far away.
            cell.requested = true;
            if (auto* img = cell.picture.Get()) {
                img->SetSprite(cell.sprite);
                img->node()->SetActive(true);
            }
        }
        // The captured index stays right because cells_ is reordered only by a rebuild, which
        // makes new buttons along with the new cells.
        if (auto* button = node->GetComponent<engine::Button>())
            OnClickEventForButton(button, [self, i] {
                if (GalleryPanel* p = self.Get()) p->OpenPicture(i);
            });
        cells_.push_back(std::move(cell));
    }
    if (engine::Node* empty = Ui("BG/Empty")) empty->SetActive(cells_.empty());

    // The open picture went with the folder: back to the grid.
    if (open_) {
        // Matched by name without the time, so a picture rewritten while open stays open. If the
        // second picture is open and a newer one appears in front, open_ moves from 1 to 2.
        auto it = std::find_if(cells_.begin(), cells_.end(),
                               [&](const Cell& c) { return c.entry.name == openName; });
        if (it == cells_.end())
            CloseViewer();
        else
            open_ = static_cast<size_t>(it - cells_.begin());
    }
    // Called at once so the rows on screen are requested now and not at the next Update.
    ShowRows();
}

// Goes over the whole grid and compares each cell's row with the scroll position. The requested
// flag makes repeated calls harmless: a cell is queued once, until it is released or rebuilt.
void GalleryPanel::ShowRows() {
    engine::Node* content = Ui(kContentPath);
    engine::Node* viewport = Ui("BG/Scroll View/Viewport");
    auto* grid = content ? content->GetComponent<engine::GridLayoutGroup>() : nullptr;
    if (!content || !viewport || !grid || cells_.empty()) return;
    const int columns = std::max(1, grid->constraintCount);
    const float rowHeight = grid->cellSize.y + grid->cellSpacing.y;
    // The content's top sits at the viewport's top; scrolling down moves it up (y grows).
    const float offset = std::max(0.f, content->anchoredPosition().y);
    // With rows 500 high, an offset of 2100 and a viewport of 1500, rows 4 to 7 are on screen and
    // the near band is 1 to 10. At the top of the list first is negative, which matches no extra
    // row.
    const int first = static_cast<int>(offset / rowHeight) - kRowsAround;
    const int last = static_cast<int>((offset + viewport->Size().y) / rowHeight) + kRowsAround;
    for (size_t i = 0; i < cells_.size(); ++i) {
        Cell& c = cells_[i];
        const int row = static_cast<int>(i) / columns;
        // Loading and releasing use different limits. With a near band of 1 to 10, a thumbnail is
        // released only below row -2 or above row 13, so scrolling back and forth across one edge
        // does not decode the same pictures again and again.
        const bool near = row >= first && row <= last;
        if (near && !c.requested) {
            c.requested = true;
            decoder_->Add({ThumbKey(generation_, i), c.entry.path, thumbWidth_, thumbHeight_});
        } else if (!near && (row < first - kRowsAround || row > last + kRowsAround) && c.requested) {
            // Far off screen: the thumbnail goes, and comes back when the player scrolls near.
            c.requested = false;
            // With requested now false, a decode still under way for this cell is dropped when
            // TakeDecoded receives it.
            c.sprite.reset();
            if (auto* img = c.picture.Get()) {
                img->SetSprite(nullptr);
                img->node()->SetActive(false);
            }
        }
    }
}

void GalleryPanel::TakeDecoded() {
    for (auto& done : decoder_->TakeFinished()) {
        if (!done.error.empty()) engine::Log::Warning("room: gallery: " + done.error);
        if (done.key & kFullPicture) {
            // openKey_ differs for each opening and is 0 while the viewer is closed, so a late
            // decode of an earlier picture is not shown over the current one. When the decode
            // failed, the thumbnail set by OpenPicture stays up.
            if (done.key != openKey_ || done.image.Empty() || !open_ || *open_ >= cells_.size()) continue;
            if (auto sprite = SpriteOf(done.image, "full:" + cells_[*open_].entry.name))
                if (engine::Node* n = Ui("Viewer/Picture"))
                    if (auto* img = n->GetComponent<engine::Image>()) img->SetSprite(std::move(sprite));
            continue;
        }
        // After a rebuild the same index may belong to another picture, so a result from an older
        // generation must not reach the cells.
        if ((done.key >> 32) != generation_) continue;
        const size_t i = static_cast<uint32_t>(done.key);
        // A failed decode leaves requested set, so a broken file is not retried each frame; it
        // gets another try after scrolling far away or after a rebuild.
        if (i >= cells_.size() || !cells_[i].requested || done.image.Empty()) continue;
        Cell& c = cells_[i];
        c.sprite = SpriteOf(done.image, c.entry.name);
        if (auto* img = c.picture.Get(); img && c.sprite) {
            img->SetSprite(c.sprite);
            img->node()->SetActive(true);
        }
    }
}

void GalleryPanel::Update() {
    if (!decoder_) return;
    TakeDecoded();
    ShowRows();
    // Unscaled time keeps the folder check running while game time is slowed or stopped.
    if (engine::Engine* eng = engine::Engine::Current()) sinceRefresh_ += eng->Clock().unscaledDeltaTime();
    if (sinceRefresh_ >= kRefreshSeconds) Refresh();
}

bool GalleryPanel::OpenPicture(size_t index) {
    if (index >= cells_.size()) return false;
    std::error_code ec;
    // The listing can be out of date by now. When the file is gone, Refresh may give this index to
    // a different picture, so the call reports false instead of opening whatever took its place.
    if (!std::filesystem::exists(cells_[index].entry.path, ec)) {
        Refresh();
        return false;
    }
    open_ = index;
    const Cell& c = cells_[index];
    engine::Node* pictureNode = Ui("Viewer/Picture");
    auto* img = pictureNode ? pictureNode->GetComponent<engine::Image>() : nullptr;
    // The thumbnail at once, the whole picture when it is decoded.
    if (img) img->SetSprite(c.sprite);
    // Counting openings, not pictures, gives even the same picture a new key when it is opened
    // again. The first opening gets bit 63 plus 1, so a real key is not 0, the value for a closed
    // viewer.
    openKey_ = kFullPicture | ++opened_;
    // Used when no engine is running that could give the screen size.
    int w = 1080, h = 1920;
    if (engine::Engine* eng = engine::Engine::Current()) {
        w = eng->ScreenWidth();
        h = eng->ScreenHeight();
    }
    decoder_->Add({openKey_, c.entry.path, w, h});
    // Add puts the request behind the waiting thumbnails, so it is moved up. If a worker has
    // already taken it, Prefer finds nothing and changes nothing.
    decoder_->Prefer(openKey_);
    SetViewerShown(true);
    return true;
}

void GalleryPanel::CloseViewer() {
    open_.reset();
    // Makes TakeDecoded discard a full-size decode that finishes after closing.
    openKey_ = 0;
    if (engine::Node* n = Ui("Viewer/Picture"))
        if (auto* img = n->GetComponent<engine::Image>()) img->SetSprite(nullptr);
    SetAskShown(false);
    SetViewerShown(false);
}

void GalleryPanel::ShareOpen() {
    if (!open_ || *open_ >= cells_.size()) return;
    const std::string path = cells_[*open_].entry.path;
    std::error_code ec;
    // Refresh rebuilds the grid and closes the viewer if the open name is no longer listed.
    if (!std::filesystem::exists(path, ec)) {
        Refresh();
        return;
    }
    Tools::Instance().ShareSprite(path, "share", "share");
}

void GalleryPanel::AskDelete() {
    if (open_) SetAskShown(true);
}

void GalleryPanel::DeleteOpen() {
    SetAskShown(false);
    if (!open_ || *open_ >= cells_.size()) return;
    const platform::PictureEntry entry = cells_[*open_].entry;
    std::string error;
    // On failure the viewer stays open on the picture with the question already hidden, so the
    // player can simply ask again.
    if (!platform::DeletePicture(folder_, entry.name, error)) {
        engine::Log::Error("room: gallery: " + error);
        PanelController::Instance().Open<ToastTip>({ToastType::LangID, kDeleteFailedTextId});
        return;
    }
    engine::Log::Info("room: gallery: deleted " + entry.path);
    // Closed first, so Refresh has no open picture left to look up.
    CloseViewer();
    Refresh();
}

void GalleryPanel::SetViewerShown(bool shown) {
    if (engine::Node* v = Ui("Viewer"))
        if (auto* group = v->GetComponent<engine::CanvasGroup>()) Helper::SetActive(group, shown);
    // The question goes with the viewer, so it is not still up when the next picture is opened.
    if (!shown) SetAskShown(false);
}

void GalleryPanel::SetAskShown(bool shown) {
    if (engine::Node* a = Ui("Viewer/Ask"))
        if (auto* group = a->GetComponent<engine::CanvasGroup>()) Helper::SetActive(group, shown);
}
