/*
 * Checks what a toast shows for its kinds of argument and how a second toast takes over the window
 * of the first. Arguments travel through Open as a type followed by a value, and the same window
 * serves one toast after another, so the tests keep a single pointer throughout.
 */
#include <gtest/gtest.h>

#include "PanelTestScene.h"
#include "data/LanguageManager.h"
#include "engine/Canvas.h"
#include "engine/Text.h"
#include "shell/ToastTip.h"

namespace {

class ToastTipTest : public paneltest::PanelScene {
protected:
    std::string Shown(ToastTip* tip) {
        return tip->panelTransform->Get("Text").GetComponent<engine::Text>()->text();
    }
    // The caching flag is checked as well as the opacity, since a closed toast is kept and its
    // pointer stays valid.
    bool Visible(ToastTip* tip) { return tip->canvasGroup->alpha() == 1.f && !tip->isCaching; }
};

TEST_F(ToastTipTest, ShowsATextIdOrAString) {
    ToastTip* tip = Panels().Open<ToastTip>({ToastType::LangID, 10035});
    EXPECT_EQ(Shown(tip), LanguageManager::Text(10035));
    Panels().Open<ToastTip>({ToastType::Text, std::string("Hello")});
    EXPECT_EQ(Shown(tip), "Hello");
    Panels().Open<ToastTip>({ToastType::Text, 42});
    EXPECT_EQ(Shown(tip), "42");
    // A missing value and a value of the wrong type are both refused; the digits in a string are
    // not read as an id.
    EXPECT_THROW(Panels().Open<ToastTip>({ToastType::LangID}), std::invalid_argument);
    EXPECT_THROW(Panels().Open<ToastTip>({ToastType::LangID, std::string("10035")}), std::invalid_argument);
}

TEST_F(ToastTipTest, SecondToastReplacesTheTextRestartsTheSlideAndPostponesTheClose) {
    ToastTip* tip = Panels().Open<ToastTip>({ToastType::Text, std::string("first")});
    engine::Node* window = tip->panelTransform.Get();
    // The slide starts 300 units below its resting place at 0.
    EXPECT_FLOAT_EQ(window->localPosition().y, -300.f);
    Advance(0.5);
    EXPECT_NEAR(window->localPosition().y, 0.f, 1e-3);

    EXPECT_EQ(Panels().Open<ToastTip>({ToastType::Text, std::string("second")}), tip);
    EXPECT_EQ(Shown(tip), "second");
    EXPECT_FLOAT_EQ(window->localPosition().y, -300.f) << "the slide starts again";
    // Being the last sibling puts the toast in front of the others in its layer.
    EXPECT_EQ(window->SiblingIndex(), static_cast<int>(window->Parent()->ChildCount()) - 1);

    Advance(1.0);  // 1.5 s: past the first toast's close at 1.1 s
    EXPECT_TRUE(Visible(tip));
    Advance(0.15);  // 1.65 s: 1.0 s after the second slide ended at 0.6 s
    EXPECT_FALSE(Visible(tip));
    EXPECT_TRUE(tip->isCaching);

    // Kept for 5 s: the next toast reuses the window.
    Advance(2.0);
    // The toast closed at about 1.6 s and the clock is at 3.65 s, so some 2 s of the five are used
    // up.
    EXPECT_EQ(Panels().Open<ToastTip>({ToastType::Text, std::string("third")}), tip);
    EXPECT_TRUE(Visible(tip));
}

}  // namespace
