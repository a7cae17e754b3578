#pragma once
// The print-file tree's look, as the View menu sets it: the tree control's style (0 to 7,
// a sum of 1 pictures, 2 plus and minus buttons, 4 lines joining the nodes; text always),
// its line style (0 lines between nodes only, 1 lines at the root too) and hot tracking
// (the node under the pointer is highlighted). The numbers are kept on the tree as the
// properties "Style", "LineStyle" and "HotTracking"; on the Qt tree they become the branch
// decoration that a small style of ours draws (dotted lines, boxed plus and minus signs),
// the decoration of top-level nodes (root lines), the item icons (pictures) and the
// highlighting of the hovered node. A tree never set reads as style 7, line style 1 and
// hot tracking on: the View menu's checks at design.

class QTreeWidget;

namespace app::treelook {

inline constexpr int kPictures = 1;
inline constexpr int kPlusMinus = 2;
inline constexpr int kLines = 4;
inline constexpr int kTreeLines = 0;
inline constexpr int kRootLines = 1;

int Style(const QTreeWidget* tree);
void SetStyle(QTreeWidget* tree, int style);
int LineStyle(const QTreeWidget* tree);
void SetLineStyle(QTreeWidget* tree, int lineStyle);
bool HotTracking(const QTreeWidget* tree);
void SetHotTracking(QTreeWidget* tree, bool on);

// The View menu's checks applied to the tree as its commands apply them (the start-up
// restores the checks of Lines, Roots and Hot Tracking and then calls this).
void ApplyViewChecks(QTreeWidget* tree, bool lines, bool roots, bool hotTracking, bool plusMinus);

// Every node with at least one child expanded or collapsed; leaves stay as they are. The
// tree does not repaint in between.
void ExpandAllBranches(QTreeWidget* tree);
void CollapseAllBranches(QTreeWidget* tree);

}  // namespace app::treelook
