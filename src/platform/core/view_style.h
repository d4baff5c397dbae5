#pragma once
// The style every web view's pages get, in every frame, whatever their own style sheets say: no
// outer scroll bars, as the embedded browser showed its pages; inner elements keep theirs.
namespace win {

inline constexpr char kViewUserStyle[] = "html{overflow:hidden!important}";

}  // namespace win
