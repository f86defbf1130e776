#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <QObject>

#include "match/match_state.h"
#include "panel/client_socket.h"
#include "panel/client_socket_fields.h"
#include "panel/link_status_view.h"
#include "panel/panel_alarm.h"
#include "panel/panel_config.h"
#include "panel/resolver_thread.h"
#include "panel/state_packet.h"

// The window title for a level.
[[nodiscard]] const char* LinkTitle(LinkLevel level);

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
  // Its first pass is followed at once by a connect step for every configured
  // slot (on the GUI thread, through the event loop), so the panels get their
  // first packet without waiting for the first 500 ms check; later connects
  // come from the check as before.
  void StartResolver();
  // Hold before closing the sockets for a configuration change; Release after
  // the configuration has been saved and reloaded. Suspension does both.
  void HoldResolver();
  void ReleaseResolver();

  // While it lives the link stands still, so the configuration can change
  // under it: the resolver is held (before the sockets close, so it hands none
  // of them back half-way) and every socket is closed. The resolver runs again
  // when it goes, after the caller has reloaded the configuration.
  class Suspension {
   public:
    explicit Suspension(PanelLink& link);
    ~Suspension();
    Suspension(const Suspension&) = delete;
    Suspension& operator=(const Suspension&) = delete;

   private:
    PanelLink& m_link;
  };
  [[nodiscard]] ResolverControl ResolverState() const;
  [[nodiscard]] ResolverThread& Resolver() { return *m_resolver; }

  [[nodiscard]] ClientSocket& Socket(int index) {
    return *m_sockets.at(static_cast<std::size_t>(index));
  }
  [[nodiscard]] const ClientSocket& Socket(int index) const {
    return *m_sockets.at(static_cast<std::size_t>(index));
  }
  // Closes every socket that holds a handle (Created, Connecting, Connected) and
  // makes it Idle; Idle and Resolved sockets keep state, endpoint and last error.
  void CloseAllSockets();

  // Sends the state packet on every Connected socket of every enabled panel.
  void BroadcastState();
  // Sends the packet buffer on each Connected socket of panel 0..3.
  void SendToPanel(int panel);
  [[nodiscard]] const StatePacket& Packet() const { return m_packet; }

  // Sees the packet of each broadcast that builds one, once the broadcast has
  // sent it (so it never delays a send), whether or not any panel is
  // connected: the very bytes the panels get. Without an observer a broadcast
  // pays one test of it; a null function removes it.
  using PacketObserver = std::function<void(const StatePacket&)>;
  void SetPacketObserver(PacketObserver observer) { m_packetObserver = std::move(observer); }
  [[nodiscard]] bool HasPacketObserver() const { return static_cast<bool>(m_packetObserver); }

  [[nodiscard]] LinkLevel ComputeLinkLevel() const;
  // Which configured slots are connected right now: the socket states read
  // as they stand, cheap enough for every display tick.
  [[nodiscard]] SlotSet Slots() const;
  // The 500 ms check: stores the level, shows a change of it, and while below
  // Full pushes every configured slot one connection step further.
  void UpdateLinkStatus(LinkStatusView& view);
  void ReconnectAll();
  // Appends one entry per configured slot: "address:port  " and either
  // "* OK connected *" or "Err: n  " with the system's text for n. This is the
  // status text the main window's tooltip shows.
  void BuildLinkStatusText(std::string& text) const;

  [[nodiscard]] LinkLevel CurrentLevel() const { return m_currentLevel; }
  [[nodiscard]] LinkLevel ShownLevel() const { return m_shownLevel; }

 private:
  const PanelConfig& m_config;
  const MatchState& m_match;
  StatePacket m_packet{};
  PacketObserver m_packetObserver;
  SocketFieldsArray m_fields;
  std::array<std::unique_ptr<ClientSocket>, kSocketCount> m_sockets;
  LinkLevel m_currentLevel = LinkLevel::None;
  LinkLevel m_shownLevel = LinkLevel::None;
  // Receives the first connect step that the resolver thread posts; whatever it
  // still holds goes with it.
  QObject m_gui;
  // Declared last: ends before the fields and the sockets it writes.
  std::unique_ptr<ResolverThread> m_resolver;
};
