// Every kind of child control, for the windows that are built from several.
#pragma once
#include "platform/check_box.h"
#include "platform/drop_down_list.h"
#include "platform/edit.h"
#include "platform/flat_button.h"
#include "platform/group_box.h"
#include "platform/image_view.h"
#include "platform/label.h"
