// Automatic layout: components that size or place rectangles (row layouts, fitters, the safe
// area) implement ILayoutController; the interface System runs them before it routes input and
// before it draws, and RebuildLayout runs them at once for one subtree.
//
//   RebuildLayout(content->GetObject());   // e.g. after adding children, to read their places now
//
// A pass first lets every controller size its own rectangle, children before parents (a fitter
// wraps children whose sizes are already known), then lets every controller place its children,
// parents before children.
#pragma once

namespace engine {

class Object;

struct ILayoutController {
  virtual ~ILayoutController() = default;
  // Sets this rectangle's own size from what it holds.
  virtual void SetLayoutSize() {}
  // Places (and perhaps sizes) the children.
  virtual void SetLayoutChildren() {}
};

// One layout pass over `root` and its active descendants.
void RebuildLayout(Object& root);

}  // namespace engine
