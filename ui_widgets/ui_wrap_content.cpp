#include "ui_widgets/ui_wrap_content.h"

#include <algorithm>
#include <cmath>

#include "ui/progress_bar.h"

using engine::GameObject;
using engine::Vector3;

int UIWrapContent::ActiveChildCount() const {
    int n = 0;
    for (auto& c : mChildren)
        if (GameObject* go = c.get())
            if (go->activeSelf()) ++n;
    return n;
}

int UIWrapContent::ListCellCount() const {
    int n = 0;
    for (auto& c : mChildren)
        if (GameObject* go = c.get())
            if (go->activeSelf() || rangeHidden_.count(go)) ++n;
    return n;
}

void UIWrapContent::CacheScrollView() {
    mTrans = &gameObject();
    GameObject* parent = gameObject().parent();
    ui::Panel* panel = parent ? parent->GetComponent<ui::Panel>() : nullptr;
    if (!panel) panel = ui::Panel::Find(gameObject());
    mPanel = panel;
    ui::ScrollView* sv = panel ? panel->gameObject().GetComponent<ui::ScrollView>() : nullptr;
    mScroll = sv;
    if (!sv) return;
    if (sv->movement == ui::ScrollView::Movement::Horizontal)
        mHorizontal = true;
    else if (sv->movement == ui::ScrollView::Movement::Vertical)
        mHorizontal = false;
    sv->set_Use_WrapContent(true);
    sv->WrapContent_InitPos();  // records the start position when none is set
}

void UIWrapContent::InitScroll() {
    CacheScrollView();
    mChildren.clear();
    rangeHidden_.clear();
    for (GameObject* ch : gameObject().children()) mChildren.emplace_back(ch);
}

void UIWrapContent::SetMaxIndex(int _index) {
    changeMaxIndex = _index != maxIndex + 1;
    if (changeMaxIndex) dragEnable_old = false;
    maxIndex = _index - 1;
    rangeHidden_.clear();
    for (size_t k = 0; k < mChildren.size(); ++k)
        if (GameObject* cell = mChildren[k].get()) cell->SetActive(static_cast<int>(k) <= maxIndex);
    JudgeDragEnable(0);
    if (ui::ScrollView* sv = mScroll.get()) sv->ViewScrollBarAlpha();
}

void UIWrapContent::SetDivideIndex(int _index) {
    divideIndex = _index;
    if (_index != 0 && _index <= maxIndex) {
        JudgeDragEnable(divideHeight);
        return;
    }
    divideIndex = -1;
    if (GameObject* d = divideItem.get()) d->SetActive(false);
    JudgeDragEnable(0);
}

void UIWrapContent::HideDivideItem() {
    divideIndex = -1;
    if (GameObject* d = divideItem.get()) d->SetActive(false);
}

void UIWrapContent::ViewScrollBar(bool view) {
    ui::ScrollView* sv = mScroll.get();
    if (!sv) return;
    ui::ProgressBar* bar = mHorizontal ? sv->horizontalScrollBar.get() : sv->verticalScrollBar.get();
    if (bar) bar->gameObject().SetActive(view);
}

void UIWrapContent::JudgeDragEnable(int _plusFactor) {
    if (!mScroll) CacheScrollView();
    ui::ScrollView* sv = mScroll.get();
    ui::Panel* panel = mPanel.get();
    if (!sv || !panel) return;
    if (sv->centerOnChild) {
        sv->set_enabled(true);
        ViewScrollBar(true);
        return;
    }
    float extent = mHorizontal ? panel->width() : panel->height();
    if (extent >= static_cast<float>(_plusFactor + itemSize * ListCellCount())) {
        // Fits: a list that overflowed once keeps scrolling until its count changes or it is enabled again.
        if (dragEnable_old) return;
        sv->ResetPosition();
        sv->set_enabled(false);
        ViewScrollBar(false);
    } else {
        dragEnable_old = true;
        sv->set_enabled(true);
        ViewScrollBar(true);
    }
}

void UIWrapContent::StartScroll(bool _continue, int _startIndex, bool changeMomentum) {
    ui::ScrollView* sv = mScroll.get();
    ui::Panel* panel = mPanel.get();
    if (!sv || !panel) return;
    const float W = panel->width(), H = panel->height();
    const int half = itemSize / 2;
    const int s = sv->enabled() ? _startIndex : 0;
    const int R = itemSize * (maxIndex - s);
    const bool centring = static_cast<bool>(sv->centerOnChild);
    int c = 0;
    for (GameObject* ch : gameObject().children())
        if (ch->activeSelf()) ++c;
    const bool fits = sv->contentPivot == ui::Pivot::Center && !gameObject().children().empty() && c > 0 &&
                      (mHorizontal ? W : H) > static_cast<float>(itemSize * c);
    const int halfW = static_cast<int>(W * 0.5f), halfH = static_cast<int>(H * 0.5f);
    const int negHalfW = static_cast<int>(W * -0.5f);
    const bool longRow = W + 1 < static_cast<float>(itemSize * (maxIndex + 1));

    int b;
    if (centring && mHorizontal)
        b = -halfW + half + R;
    else if (centring || !mHorizontal)
        b = halfH - half - R;
    else if (fits)
        b = -(half * (c - 1));
    else if (old_horizontal_calculate)
        b = negHalfW + half - itemSize * s;
    else if (longRow)
        b = negHalfW + half + R;
    else
        b = negHalfW + half - itemSize * s;

    if (changeMaxIndex) {
        const int all = itemSize * maxIndex;
        int d;
        if (centring && mHorizontal)
            d = -halfW + half + all;
        else if (centring || !mHorizontal)
            d = halfH - half - all;
        else if (fits)
            d = -(half * (c - 1));
        else if (old_horizontal_calculate)
            d = negHalfW + half;
        else if (longRow)
            d = negHalfW + half + all;
        else
            d = negHalfW + half;
        sv->Set_WrapContent_InitPos(
            Axis() * static_cast<float>(d),
            {static_cast<float>(mDiff_SpringPanel.x), static_cast<float>(mDiff_SpringPanel.y)});
        changeMaxIndex = false;
    }

    if (s <= 0 && !mFirstTime && _continue) {
        UpdateItemAll();
    } else {
        if (s > 0) b -= half;
        if (maxIndex > static_cast<int>(mChildren.size()) && !(mDiff_SpringPanel == Vector2Int{}))
            b = std::min(b, mHorizontal ? mDiff_SpringPanel.x : mDiff_SpringPanel.y);
        sv->MoveTarget(Axis() * static_cast<float>(b));
        if (changeMomentum) {
            sv->currentMomentum = mHorizontal ? Vector3{0.0005f, 0, 0} : Vector3{0, -0.0005f, 0};
            sv->mShouldMove = true;
        }
        ui::Ref<UIWrapContent> self(this);
        panel->onClipMove = [self](ui::Panel& p) {
            if (UIWrapContent* list = self.get()) list->OnMove(p);
        };
        mFirstTime = false;
        ResetChildPositionsPublic(static_cast<float>(R));
    }
    sv->DisableSpring();
    WrapContent();
}

void UIWrapContent::Place(GameObject& cell, const Vector3& pos) {
    cell.localPosition = pos;
}

void UIWrapContent::ResetChildPositionsPublic(float resetPos) {
    mPos.clear();
    for (size_t k = 0; k < mChildren.size(); ++k) {
        GameObject* cell = mChildren[k].get();
        if (!cell) {
            mPos.emplace_back();  // an empty slot keeps its place, so mPos[k] stays cell k's
            continue;
        }
        float step = static_cast<float>(static_cast<int>(k) * itemSize);
        Vector3 pos = mHorizontal ? Vector3{step, 0, 0} : Vector3{0, resetPos - step, 0};
        Place(*cell, pos);
        mPos.push_back(pos);
        UpdateItem(cell, static_cast<int>(k));
    }
}

void UIWrapContent::ResetChildPositions(int _startIndex) {
    mPos.clear();
    // Cells before the start keep their places (and mPos stays aligned with the cells).
    for (int k = 0; k < _startIndex && k < static_cast<int>(mChildren.size()); ++k) {
        GameObject* cell = mChildren[static_cast<size_t>(k)].get();
        mPos.push_back(cell ? cell->localPosition : Vector3{});
    }
    for (int k = std::max(0, _startIndex); k < static_cast<int>(mChildren.size()); ++k) {
        GameObject* cell = mChildren[static_cast<size_t>(k)].get();
        if (!cell) {
            mPos.emplace_back();  // empty slots keep their places too
            continue;
        }
        float step = static_cast<float>(k * itemSize);
        Vector3 pos = mHorizontal ? Vector3{step, 0, 0} : Vector3{0, -step, 0};
        Place(*cell, pos);
        mPos.push_back(pos);
        UpdateItem(cell, k);
    }
}

void UIWrapContent::UpdateItemAll() {
    for (size_t k = 0; k < mChildren.size(); ++k)
        if (GameObject* cell = mChildren[k].get()) UpdateItem(cell, static_cast<int>(k));
    WrapContent();
}

void UIWrapContent::Momentom(float _value) {
    ui::ScrollView* sv = mScroll.get();
    if (!sv) return;
    sv->currentMomentum = mHorizontal ? Vector3{_value, 0, 0} : Vector3{0, -_value, 0};
    sv->mShouldMove = true;
}

void UIWrapContent::Jump(int _index) {
    ui::ScrollView* sv = mScroll.get();
    ui::Panel* panel = mPanel.get();
    if (!sv || !panel) return;
    _index = std::clamp(_index, 0, std::max(0, maxIndex));
    const int half = itemSize / 2;
    int b = mHorizontal ? static_cast<int>(panel->width() * -0.5f) + half - itemSize * _index
                        : static_cast<int>(panel->height() * 0.5f) - half - itemSize * (maxIndex - _index);
    sv->DisableSpring();
    sv->currentMomentum = {};
    sv->MoveTarget(Axis() * static_cast<float>(b));
    mPos.clear();
    for (size_t k = 0; k < mChildren.size(); ++k) {
        GameObject* cell = mChildren[k].get();
        if (!cell) {
            mPos.emplace_back();
            continue;
        }
        int item = _index + static_cast<int>(k);
        int r = mHorizontal ? item : maxIndex - item;
        float at = static_cast<float>(r * itemSize);
        Vector3 pos = mHorizontal ? Vector3{at, 0, 0} : Vector3{0, at, 0};
        Place(*cell, pos);
        mPos.push_back(pos);
        UpdateItem(cell, static_cast<int>(k));
    }
    WrapContent();
}

void UIWrapContent::SortBasedOnScrollMovement() {
    std::stable_sort(mChildren.begin(), mChildren.end(), [this](const ui::ObjRef& a, const ui::ObjRef& b) {
        GameObject *ga = a.get(), *gb = b.get();
        if (!ga || !gb) return ga != nullptr && gb == nullptr;
        return mHorizontal ? ga->localPosition.x < gb->localPosition.x
                           : ga->localPosition.y > gb->localPosition.y;
    });
    ResetChildPositions(0);
}

void UIWrapContent::SortAlphabetically() {
    std::stable_sort(mChildren.begin(), mChildren.end(), [](const ui::ObjRef& a, const ui::ObjRef& b) {
        GameObject *ga = a.get(), *gb = b.get();
        if (!ga || !gb) return ga != nullptr && gb == nullptr;
        return ga->name() < gb->name();
    });
    ResetChildPositions(0);
}

void UIWrapContent::ResetPosition() {
    if (ui::ScrollView* sv = mScroll.get()) sv->ResetPosition();
}

void UIWrapContent::OnMove(ui::Panel&) {
    WrapContent();
}

int UIWrapContent::PositionIndex(float coordinate) const {
    if (itemSize == 0) return 0;
    return ui::RoundToInt(coordinate / static_cast<float>(itemSize));
}

void UIWrapContent::UpdateItem(GameObject* item, int index) {
    if (!item || !onInitializeItem) return;
    const Vector3& p = item->localPosition;
    int r = PositionIndex(mHorizontal ? p.x : p.y);
    // Below position 0 a vertical list is past its last item; a horizontal one
    // shows the places down to a minIndex the game set below 0.
    const int lowest = mHorizontal ? std::min(0, minIndex) : 0;
    if (r < lowest || r > maxIndex) {
        // No item belongs to this place: hide the cell rather than ask for one past the data.
        if (item->activeSelf()) {
            item->SetActive(false);
            rangeHidden_.insert(item);
        }
        return;
    }
    if (!item->activeSelf() && rangeHidden_.count(item) && index <= maxIndex) {
        rangeHidden_.erase(item);
        item->SetActive(true);
    }
    onInitializeItem(*item, index, mHorizontal ? r : maxIndex - r);
}

void UIWrapContent::WrapContent() {
    ui::Panel* panel = mPanel.get();
    if (!panel) return;
    const size_t n = mChildren.size();
    const float ext = static_cast<float>(n) * static_cast<float>(itemSize) * 0.5f;
    const float span = ext * 2;
    auto corners = panel->worldCorners();
    Vector3 bl = ui::InverseTransformPoint(gameObject(), corners[0]);
    Vector3 tr = ui::InverseTransformPoint(gameObject(), corners[2]);
    Vector3 center{(bl.x + tr.x) * 0.5f, (bl.y + tr.y) * 0.5f, 0};
    cullContent = maxIndex >= static_cast<int>(n);

    if (!mHorizontal) {
        for (size_t k = mPos.size(); k < n; ++k) {
            GameObject* cell = mChildren[k].get();
            mPos.push_back(cell ? cell->localPosition : Vector3{});
        }
        for (size_t k = 0; k < n; ++k) {
            GameObject* cell = mChildren[k].get();
            if (!cell) continue;
            Vector3 cur = cell->localPosition;
            float h = cur.y - center.y;
            if (h < -ext) {
                float o = mPos[k].y + span;
                int u = PositionIndex(o);
                if (minIndex <= u && u <= maxIndex) {
                    Vector3 logical{cur.x, o, cur.z};
                    mPos[k] = logical;
                    GameObject* divider = divideItem.get();
                    if (divideIndex < 0) {
                        if (divider) divider->SetActive(false);
                        Place(*cell, logical);
                    } else {
                        Vector3 shown = logical;
                        if (u > maxIndex - divideIndex)
                            shown.y += static_cast<float>(divideHeight);  // first group
                        Place(*cell, shown);
                        if (u == maxIndex - divideIndex + 1 && divider) {
                            divider->SetActive(true);
                            divider->localPosition = Vector3{logical.x, logical.y - 80, logical.z};
                        }
                    }
                    UpdateItem(cell, static_cast<int>(k));
                }
            } else if (h > ext) {
                float o = mPos[k].y - span;
                int u = PositionIndex(o);
                if (minIndex <= u && u <= maxIndex) {
                    Vector3 logical{cur.x, o, cur.z};
                    mPos[k] = logical;
                    Place(*cell, logical);
                    UpdateItem(cell, static_cast<int>(k));
                }
            } else if (mFirstTime) {
                UpdateItem(cell, static_cast<int>(k));
            }
        }
    } else {
        for (size_t k = 0; k < n; ++k) {
            GameObject* cell = mChildren[k].get();
            if (!cell) continue;
            Vector3 cur = cell->localPosition;
            float h = cur.x - center.x;
            if (h < -ext || h > ext) {
                float nx = h < -ext ? cur.x + span : cur.x - span;
                int u = PositionIndex(nx);
                if (minIndex <= u && u <= maxIndex) {
                    Place(*cell, Vector3{nx, cur.y, cur.z});
                    UpdateItem(cell, static_cast<int>(k));
                }
            } else if (mFirstTime) {
                UpdateItem(cell, static_cast<int>(k));
            }
        }
    }
    if (ui::ScrollView* sv = mScroll.get()) sv->InvalidateBounds();
}

std::shared_ptr<engine::Component> UIWrapContent::Clone() const {
    auto c = std::make_shared<UIWrapContent>(*this);
    c->mTrans = nullptr;
    c->mPanel.reset();
    c->mScroll.reset();
    c->mFirstTime = true;
    c->mChildren.clear();
    c->mPos.clear();
    c->rangeHidden_.clear();
    c->changeMaxIndex = false;
    c->dragEnable_old = false;
    return c;
}
