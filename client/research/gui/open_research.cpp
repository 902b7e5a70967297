// The main window's button "Đề tài NCKH": the research window, created on
// first use and made again after it was closed.
#include "client/app/gui/TFDangKy.h"
#include "client/files/gui/video_viewer.h"
#include "client/research/gui/TFNCKHSV.h"

namespace qzv::client {

void TFDangKy::BNCKHClick() {
  if (!FNCKHSV) {
    // The main window's guidance-video viewer; the research window stops
    // its fetch when it closes.
    auto* viewer = findChild<VideoViewer*>();
    if (!viewer) viewer = new VideoViewer(S.data, S.dialogs, S.shell, this);
    // A window of the main window: it goes when the main window closes.
    FNCKHSV = new research::TFNCKHSV(S, researchState, viewer, this);
  }
  FNCKHSV->open();
}

}  // namespace qzv::client
