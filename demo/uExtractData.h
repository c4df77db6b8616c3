// The extract-data dialog: the selection's rectangles and outline points, with a red marker.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <string>
#include <vector>

#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/platform/vcl/vcl.h"

namespace glintrail::demo {

// The entry texts, one per point or rectangle.
std::vector<std::string> PathEntries(const TPath& path);
std::vector<std::string> RegionEntries(const TRegion& data);

class TfrmExtractData : public QDialog {
 public:
  TfrmExtractData(QWidget* owner, vcl::TComponent* componentOwner);
  ~TfrmExtractData() override;

  void FillPathList(const TPath& path);
  void FillRegionList(const TRegion& data);
  void ListBoxRegionClick();
  void ListBoxPathClick();

  QPushButton* btnOK;
  QTabWidget* PageControl1;
  QWidget* tsRegions;
  QLabel* lblRectCount;
  QLabel* Label1;
  QListWidget* ListBoxRegion;
  QWidget* tsPaths;
  QLabel* Label2;
  QLabel* lblPointCount;
  QListWidget* ListBoxPath;
  vcl::TShape* FMarker;

 private:
  std::vector<TPoint> points_;  // the wrap objects of the entries
  std::vector<TRect> rects_;
};

// Shows the dialog beside the owner, with the marker in parent (the scroll box); returns when
// it has been closed. With `whileShown`, the dialog is not modal: the callback runs with it
// open (the tour uses that), then it closes.
void ShowExtractData(QWidget* owner, vcl::TComponent* componentOwner, vcl::TWinControl* parent,
                     const TPath& path, const TRegion& data,
                     const std::function<void(TfrmExtractData&)>& whileShown = {});

}  // namespace glintrail::demo
