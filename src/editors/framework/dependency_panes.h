#pragma once
// The References page of an editor: the References list on the left, the
// Referenced-by list on the right, each under its caption, and the splitter
// between them. A split ratio (the References list's share of the width,
// 0.5 at load) places them; a ratio near an edge closes one list, and the
// splitter stays at that edge where the user can drag it back. Positions
// are twips from the page's top left corner.

class QWidget;

namespace tarvik::editors {

struct DependencyPanes {
  QWidget* page = nullptr;      // the editor's first page: the size of every page
  QWidget* lblRef = nullptr;    // "References"
  QWidget* lvwRef = nullptr;
  QWidget* lblLineX = nullptr;  // the splitter, 60 twips wide
  QWidget* lvwRefBy = nullptr;
  QWidget* lblRefBy = nullptr;  // "Referenced by"
};

// Snaps the ratio (to 0 when the left list would be 60 twips or narrower,
// to 1 when the right one would) and places the controls for it. The
// snapped ratio is written back. Sizes never go below zero on a small page.
void LayoutDependencyPanes(const DependencyPanes& panes, double& ratio);

// The drag-over of the splitter: `target` is the control under the mouse
// and x the mouse position in it (twips). Over the splitter, the page or a
// control on the page the splitter centres on the mouse, the ratio follows
// and the panes are placed again; anywhere else nothing happens.
void DragDependencySplitter(const DependencyPanes& panes, double& ratio, QWidget* source, QWidget* target, int x,
                            int y);

}  // namespace tarvik::editors
