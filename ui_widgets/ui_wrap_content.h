#pragma once
// UIWrapContent: a recycling list. A fixed set of cells (the list object's
// direct children) shows maxIndex + 1 items inside a scroll view: cells that
// leave the visible area move to the other end and the fill callback is asked
// to show the item of their new place. Vertical lists grow upwards (item 0 at
// the top, the last item at y = 0); horizontal lists grow to the right.
//
// Scene: the list sits on the first child of a clipping panel's object that
// carries the scroll view. Typical use: InitScroll, SetMaxIndex, optionally
// SetDivideItem and SetDivideIndex, StartScroll; later SetMaxIndex and
// StartScroll again when the data changes.
//
// The fill callback is only ever asked for items 0 to maxIndex (and, on a
// horizontal list whose minIndex the game set below 0, for the places from
// minIndex on); a cell whose place lies outside the data is hidden until a
// wrap brings it back.
#include <functional>
#include <set>
#include <vector>

#include "ui/panel.h"
#include "ui/scroll_view.h"

struct Vector2Int {
    int x = 0, y = 0;
    bool operator==(const Vector2Int&) const = default;
};

class UIWrapContent : public engine::Component, public ui::WrapList {
  public:
    using OnInitializeItem = std::function<void(engine::GameObject& go, int wrapIndex, int realIndex)>;

    int itemSize = 100;
    bool cullContent = true;
    int minIndex = 0;
    int maxIndex = 0;
    bool hideInactive = false;
    OnInitializeItem onInitializeItem;
    // The scroll view's position at the end of the list; (0, 0) = not given.
    Vector2Int mDiff_SpringPanel;

    // Cells whose object is itself active.
    int ActiveChildCount() const;
    void InitScroll();
    ui::ScrollView* GetScrollView() const { return mScroll.get(); }
    ui::Panel* GetPanel() const { return mPanel.get(); }
    // Item count.
    void SetMaxIndex(int _index);
    void SetDivideItem(engine::GameObject* _trans) { divideItem = _trans; }
    // Size of the first group of a vertical list (0 or more than the items: no divider).
    void SetDivideIndex(int _index);
    void HideDivideItem();
    void SetCalculate_Old(bool value) { old_horizontal_calculate = value; }
    void Set_DiffSpringPanel(int x, int y) { mDiff_SpringPanel = {x, y}; }
    void StartScroll(bool _continue, int _startIndex, bool changeMomentum);
    void ResetChildPositionsPublic(float resetPos);
    void UpdateItemAll();
    void Momentom(float _value);
    // Lays the cells out from item _index on and moves the view so that item to its start.
    void Jump(int _index);
    virtual void SortBasedOnScrollMovement();
    virtual void SortAlphabetically();
    void ResetPosition();
    virtual void WrapContent();

    int WrapItemSize() const override { return itemSize; }
    int WrapActiveChildCount() const override { return ListCellCount(); }

    // Read access for the game's screens and tests.
    int DivideIndex() const { return divideIndex; }
    bool ChangeMaxIndex() const { return changeMaxIndex; }
    bool DragEnableOld() const { return dragEnable_old; }
    const std::vector<ui::ObjRef>& Children() const { return mChildren; }

  protected:
    void CacheScrollView();
    virtual void OnMove(ui::Panel& panel);
    virtual void ResetChildPositions(int _startIndex);
    void UpdateItem(engine::GameObject* item, int index);
    void JudgeDragEnable(int _plusFactor);
    void ViewScrollBar(bool view);
    void OnEnable() override { dragEnable_old = false; }
    std::shared_ptr<Component> Clone() const override;

    engine::GameObject* mTrans = nullptr;
    ui::Ref<ui::Panel> mPanel;
    ui::Ref<ui::ScrollView> mScroll;
    bool mHorizontal = false;
    bool mFirstTime = true;
    std::vector<ui::ObjRef> mChildren;

  private:
    // The active cells and those hidden for lying outside the data: what the
    // list and its scroll view measure the content by, so that hiding a cell
    // past the data does not stop the list from scrolling back to it.
    int ListCellCount() const;
    int PositionIndex(float coordinate) const;
    engine::Vector3 Axis() const { return mHorizontal ? engine::Vector3{1, 0, 0} : engine::Vector3{0, 1, 0}; }
    void Place(engine::GameObject& cell, const engine::Vector3& pos);

    int divideIndex = -1;
    int divideHeight = 40;
    bool changeMaxIndex = false;
    bool old_horizontal_calculate = true;
    bool dragEnable_old = false;
    std::vector<engine::Vector3> mPos;
    ui::ObjRef divideItem;
    // Cells hidden because their place lies outside the data (shown again when it does not).
    std::set<const engine::GameObject*> rangeHidden_;
};
