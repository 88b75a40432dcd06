// Every kind of child control, for the windows that are built from several.
#pragma once
#include "platform/controls/check_box.h"
#include "platform/controls/drop_down_list.h"
#include "platform/controls/edit.h"
#include "platform/controls/flat_button.h"
#include "platform/controls/group_box.h"
#include "platform/controls/image_view.h"
#include "platform/controls/label.h"
