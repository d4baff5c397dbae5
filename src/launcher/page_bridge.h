#pragma once
#include "platform/afx/cmdtarget.h"

// The text of one outLink argument: a copy converted to a string, ending at its first NUL.
// A value without a text form is refused with an OLE error (nothing has been changed yet).
CString PageArgumentText(const VARIANT& argument);
// outLink refuses, with the same type-mismatch error, an address that is neither empty nor an
// http or https address (see IsWebAddress).
