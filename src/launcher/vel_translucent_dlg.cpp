/*
 * The launcher's frame: a translucent dialog drawn from an image resource, whose overlay of
 * buttons and browser is a CVelStandardDlg parented to this frame.
 */
#include "launcher/vel_translucent_dlg.h"

#include "app/resource_ids.h"
#include "launcher/vel_standard_dlg.h"

CVelTranslucentDlg::CVelTranslucentDlg(UINT imageId, LPCTSTR imageType, HINSTANCE imageModule,
                                       CWnd* pParent)
    : CTranslucentDialog(IDD_LAUNCHER_FRAME, imageId, imageType, imageModule, pParent) {}

CVelTranslucentDlg::~CVelTranslucentDlg() = default;

CStandardDialog* CVelTranslucentDlg::CreateOverlay() {
    return new CVelStandardDlg(this);
}
