// What the view's tests share.
#pragma once
