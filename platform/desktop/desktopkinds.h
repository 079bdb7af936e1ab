// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Each desktop backend's entry for the chooser, defined in the backend's own file.

struct DesktopKind;

[[nodiscard]] DesktopKind x11RootDesktopKind();
[[nodiscard]] DesktopKind gnomeDesktopKind();
[[nodiscard]] DesktopKind cinnamonDesktopKind();
[[nodiscard]] DesktopKind mateDesktopKind();
[[nodiscard]] DesktopKind kdeDesktopKind();
[[nodiscard]] DesktopKind xfceDesktopKind();
[[nodiscard]] DesktopKind lxqtDesktopKind();
[[nodiscard]] DesktopKind lxdeDesktopKind();
[[nodiscard]] DesktopKind swayDesktopKind();
