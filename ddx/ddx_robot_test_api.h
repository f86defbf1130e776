#pragma once

#include "ddx/ddx_robot.h"

// The engine's inner state, for tests only.
class DdxRobotTestApi {
 public:
  // Slots of the binding table, used or not.
  static int Capacity(const DDX_Robot& robot) { return robot.m_nCapacity; }
  // The control whose change the running hook reports (0 outside the hook).
  static int HookId(const DDX_Robot& robot) { return robot.m_nHookId; }
  static bool InHook(const DDX_Robot& robot) { return robot.m_bInHook != 0; }
};
