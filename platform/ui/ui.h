#pragma once
// The retained-mode UI toolkit: headless layout, state and input on the
// engine's scene objects. Build a screen by creating objects and adding the
// components: a Root at the top, Panels to group and clip, Widgets (Label,
// Sprite, Sprite2D, Texture) to show things, Buttons and EventListeners to
// take input, ScrollViews and bars to scroll, Tweens to animate. Drive it with
// the engine's frames and the EventSystem's synthetic input; read it back with
// Dump.
#include "ui/base.h"
#include "ui/button.h"
#include "ui/dump.h"
#include "ui/events.h"
#include "ui/font.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/options.h"
#include "ui/panel.h"
#include "ui/preferences.h"
#include "ui/progress_bar.h"
#include "ui/root.h"
#include "ui/scroll_view.h"
#include "ui/sprite.h"
#include "ui/text_input.h"
#include "ui/texture.h"
#include "ui/tween.h"
#include "ui/widget.h"
