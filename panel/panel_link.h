#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "match/match_state.h"
#include "panel/client_socket.h"
#include "panel/client_socket_fields.h"
#include "panel/link_status_view.h"
#include "panel/panel_config.h"
#include "panel/resolver_thread.h"
#include "panel/state_packet.h"

// How well the configured port slots are reached.
enum class LinkLevel : int32_t {
  None = 0,     // no configured slot, or none of them connected
  Partial = 1,  // at least one connected, not all
  Full = 2,     // every configured slot connected
};

inline constexpr int kIconNotFull = 134;
inline constexpr int kIconFull = 244;
inline constexpr int kStatusIconControlId = 1033;
inline constexpr int kTtnNeedTextA = -520;
inline constexpr int kToolTipMaxWidth = 600;
inline constexpr int kToolTipAutoPopMs = 20000;

// The title and icon shown for a level.
[[nodiscard]] const char* LinkTitle(LinkLevel level);
[[nodiscard]] int LinkIcon(LinkLevel level);

// The panel link: the sixteen client sockets, the packet buffer, the link
// levels and the resolver thread, over the panel configuration and the match
// state that the application owns. Created once by the application and never
// moved: the sockets keep references into it and into the configuration, and
// the resolver thread reads both. Everything but the resolver runs on the GUI
// thread, whose event loop delivers the socket notifications.
class PanelLink {
 public:
  // config and match must outlive the link. resolverPass is the pause after each
  // resolver pass (500 ms in the program; tests pass shorter ones).
  PanelLink(const PanelConfig& config, const MatchState& match,
            std::chrono::milliseconds resolverPass = ResolverThread::kPassInterval);
  // Stops the resolver (at most about a second even while a look-up hangs),
  // then closes every socket.
  ~PanelLink();
  PanelLink(const PanelLink&) = delete;
  PanelLink& operator=(const PanelLink&) = delete;
  PanelLink(PanelLink&&) = delete;
  PanelLink& operator=(PanelLink&&) = delete;

  // The resolver thread: started once, after the first configuration load.
  void StartResolver();
  // Hold before closing the sockets for a configuration change; Release after
  // the configuration has been saved and reloaded.
  void HoldResolver();
  void ReleaseResolver();
  [[nodiscard]] ResolverControl ResolverState() const;
  [[nodiscard]] ResolverThread& Resolver() { return *m_resolver; }

  [[nodiscard]] ClientSocket& Socket(int index) { return *m_sockets.at(static_cast<std::size_t>(index)); }
  [[nodiscard]] const ClientSocket& Socket(int index) const { return *m_sockets.at(static_cast<std::size_t>(index)); }
  // Closes every socket that holds a handle (Created, Connecting, Connected) and
  // makes it Idle; Idle and Resolved sockets keep state, endpoint and last error.
  void CloseAllSockets();

  // Sends the state packet on every Connected socket of every enabled panel.
  void BroadcastState();
  // Sends the packet buffer on each Connected socket of panel 0..3.
  void SendToPanel(int panel);
  [[nodiscard]] const StatePacket& Packet() const { return m_packet; }

  [[nodiscard]] LinkLevel ComputeLinkLevel() const;
  // The 500 ms check: stores the level, shows a change of it, and while below
  // Full pushes every configured slot one connection step further.
  void UpdateLinkStatus(LinkStatusView& view);
  void ReconnectAll();
  // Appends one entry per configured slot: "address:port  " and either
  // "* OK connected *" or "Err: n  " with the system's text for n.
  void BuildLinkStatusText(std::string& text) const;
  // The status icon's tooltip request. Returns true when it was answered; the
  // text to show is then statusText, rebuilt here and owned by the caller.
  bool OnToolTipNeedText(int code, int toolControlId, LinkStatusView& view, std::string& statusText) const;

  [[nodiscard]] LinkLevel CurrentLevel() const { return m_currentLevel; }
  [[nodiscard]] LinkLevel ShownLevel() const { return m_shownLevel; }

 private:
  const PanelConfig& m_config;
  const MatchState& m_match;
  StatePacket m_packet{};
  SocketFieldsArray m_fields;
  std::array<std::unique_ptr<ClientSocket>, kSocketCount> m_sockets;
  LinkLevel m_currentLevel = LinkLevel::None;
  LinkLevel m_shownLevel = LinkLevel::None;
  // Declared last: ends before the fields and the sockets it writes.
  std::unique_ptr<ResolverThread> m_resolver;
};
