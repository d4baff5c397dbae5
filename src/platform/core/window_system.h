#pragma once
// Everything of the window system the client uses, in one include.
#include "platform/core/api.h"
#include "platform/core/constants.h"
#include "platform/core/gdi.h"
#include "platform/core/global_memory.h"
#include "platform/core/layered.h"
#include "platform/core/private_profile.h"
#include "platform/core/resources.h"
#include "platform/core/shell.h"
#include "platform/core/types.h"
