/*
 * Checks how a node's anchors, pivot, size, rotation and scale turn into world positions, and how
 * screen pixels map to world points. The first test covers placement inside a fixed parent, the
 * second follows points through a rotated and scaled node and back, and the third resizes the
 * screen under a canvas scaler. Expected values are worked out by hand from a screen of 200 × 400,
 * except in the scaler test, which sets its own sizes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HeadlessScene.h"
#include "engine/Canvas.h"
#include "engine/Node.h"

namespace {

using engine::Node;
using engine::Vec2;
using enginetest::HeadlessScene;

class RectTransformTest : public HeadlessScene {
protected:
    // A 200 × 100 rectangle whose centre is the centre of the screen, world (100, 200).
    Node* Parent() {
        // Anchors, pivot and position keep a new node's defaults, which have to centre it on the
        // canvas.
        Node* p = canvas_->CreateChild("Parent");
        p->SetSizeDelta({200, 100});
        return p;
    }
};

// Copies the value first, so the expression is evaluated once though both axes use it, and its
// text names the failing axis. The do/while makes the macro a single statement.
#define EXPECT_VEC(actual, ex, ey)                      \
    do {                                                \
        const Vec2 v_ = (actual);                       \
        EXPECT_NEAR(v_.x, (ex), 1e-3f) << #actual " x"; \
        EXPECT_NEAR(v_.y, (ey), 1e-3f) << #actual " y"; \
    } while (0)

// The first five vectors are set on the node; size and localPosition are what has to come out.
// localPosition runs from the parent's centre to the node's pivot.
struct PlacementCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vec2 size, localPosition;
};

TEST_F(RectTransformTest, AnchorsPivotPositionAndSize) {
    // Size is the span between the anchors plus sizeDelta: the inset case gives 200 - 20 = 180 by
    // 100 - 10 = 90. Position starts at the anchor: the bottom left corner is (-100, -50), and
    // adding (5, 5) gives (-95, -45). The row along the bottom has y -50 + 8 = -42.
    const PlacementCase cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 20}, {40, 30}, {40, 30}, {10, 20}},
        {"bottom left corner", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {40, 30}, {40, 30}, {-95, -45}},
        {"top right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {40, 30}, {40, 30}, {95, 45}},
        {"stretched with an inset", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -10}, {180, 90}, {0, 0}},
        {"stretched, pivot top left", {0, 0}, {1, 1}, {0, 1}, {0, 0}, {-20, -10}, {180, 90}, {-100, 50}},
        {"row along the bottom", {0, 0}, {1, 0}, {.5f, 0}, {0, 8}, {0, 30}, {200, 30}, {0, -42}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = Parent()->CreateChild("N");
        n->SetAnchors(c.anchorMin, c.anchorMax);
        n->SetPivot(c.pivot);
        n->SetAnchoredPosition(c.anchoredPosition);
        n->SetSizeDelta(c.sizeDelta);
        EXPECT_VEC(n->Size(), c.size.x, c.size.y);
        EXPECT_VEC(n->localPosition(), c.localPosition.x, c.localPosition.y);
        EXPECT_VEC(n->Position(), 100 + c.localPosition.x, 200 + c.localPosition.y);

        Vec2 corners[4];
        n->GetWorldCorners(corners);
        // Steps back from the pivot by its share of the size. For the top right case the pivot is
        // at world (195, 245), so the bottom left is (195 - 40, 245 - 30) = (155, 215).
        const Vec2 bottomLeft{100 + c.localPosition.x - c.pivot.x * c.size.x,
                              200 + c.localPosition.y - c.pivot.y * c.size.y};
        EXPECT_VEC(corners[0], bottomLeft.x, bottomLeft.y);
        EXPECT_VEC(corners[2], bottomLeft.x + c.size.x, bottomLeft.y + c.size.y);

        // SetSize gives the size asked for whatever the anchors, and keeps the pivot in place.
        n->SetSize({50, 60});
        EXPECT_VEC(n->Size(), 50, 60);
        EXPECT_VEC(n->localPosition(), c.localPosition.x, c.localPosition.y);
    }
}

TEST_F(RectTransformTest, ScaleRotationAndConversions) {
    Node* n = Parent()->CreateChild("N");
    n->SetAnchoredPosition({50, 0});
    n->SetSizeDelta({40, 20});
    n->SetLocalRotation(90);  // counter-clockwise
    n->SetLocalScale({2, 1});

    // Scale applies before rotation: (10, 0) becomes (20, 0), turns to (0, 20) and is added to the
    // node's position (150, 200). The other order would give (150, 210).
    EXPECT_VEC(n->TransformPoint({10, 0}), 150, 220);
    EXPECT_VEC(n->InverseTransformPoint({150, 220}), 10, 0);
    EXPECT_VEC(n->Up(), -1, 0);
    Vec2 c[4];
    n->GetWorldCorners(c);  // bottom left, top left, top right, bottom right of the rectangle
    EXPECT_VEC(c[0], 160, 160);
    EXPECT_VEC(c[1], 140, 160);
    EXPECT_VEC(c[2], 140, 240);
    EXPECT_VEC(c[3], 160, 240);

    // Screen pixels have their origin at the top left; world space has y up.
    const Vec2 world = engine_->ScreenToWorld(150, 180);
    EXPECT_VEC(world, 150, 220);
    EXPECT_VEC(n->InverseTransformPoint(world), 10, 0);
    EXPECT_VEC(engine_->WorldToScreen(world), 150, 180);

    // Under a scaled, rotated parent, world placement still round-trips.
    Node* child = n->CreateChild("Child");
    child->SetPosition({30, 40});
    EXPECT_VEC(child->Position(), 30, 40);
    // The child is (-120, -160) from its parent. Turning back by 90 degrees gives (-160, 120), and
    // dividing by the scale (2, 1) gives (-80, 120).
    EXPECT_VEC(n->InverseTransformPoint(child->Position()), child->localPosition().x,
               child->localPosition().y);
}

// A match of 0 scales by width, 1 by height, and 0.5 takes the geometric mean of the two.
struct ScalerCase {
    int width, height;
    float match;
    float scale;
};

TEST_F(RectTransformTest, CanvasScalerMatchesWidthOrHeight) {
    auto* scaler = canvas_->AddComponent<engine::CanvasScaler>();
    scaler->SetReferenceResolution({1080, 1920});
    // A 100 × 100 corner piece at the top right of the canvas.
    Node* corner = canvas_->CreateChild("Corner");
    corner->SetAnchors({1, 1}, {1, 1});
    corner->SetPivot({1, 1});
    corner->SetSizeDelta({100, 100});

    // For 1536 × 2048 the ratios are 1.4222 by width and 1.0667 by height; the root of their
    // product is 1.23168. A plain average would give 1.2444.
    const ScalerCase cases[] = {
        {1080, 1920, 0, 1},
        {1080, 2340, 0, 1},
        {1080, 2340, 1, 2340.f / 1920},
        {1536, 2048, 0, 1536.f / 1080},
        {1536, 2048, 1, 2048.f / 1920},
        {1536, 2048, 0.5f, 1.2316805f},
        {540, 960, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " match " +
                     std::to_string(c.match));
        scaler->SetMatchWidthOrHeight(c.match);
        // No frame is run before the checks, so the new scale and layout have to hold as soon as
        // they are read.
        engine_->SetScreenSize(c.width, c.height);
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        EXPECT_NEAR(canvas_->GetComponent<engine::Canvas>()->scaleFactor(), c.scale, 1e-4f);
        EXPECT_NEAR(canvas_->Size().x, w / c.scale, 0.01f);
        EXPECT_NEAR(canvas_->Size().y, h / c.scale, 0.01f);

        Vec2 k[4];
        corner->GetWorldCorners(k);
        // World units are screen pixels here, so the piece keeps to the screen's corner and its
        // 100 units cover 100 × scale pixels.
        EXPECT_NEAR(k[2].x, w, 0.01f);
        EXPECT_NEAR(k[2].y, h, 0.01f);
        EXPECT_NEAR(k[0].x, w - 100 * c.scale, 0.01f);
        EXPECT_NEAR(k[0].y, h - 100 * c.scale, 0.01f);
        // A tap at the corner piece's centre lands on its centre in its own units.
        const Vec2 tap = engine_->ScreenToWorld(w - 50 * c.scale, 50 * c.scale);
        // The pivot is the top right corner, so the centre is 50 units left of it and 50 below.
        EXPECT_VEC(corner->InverseTransformPoint(tap), -50, -50);
    }
}

}  // namespace
