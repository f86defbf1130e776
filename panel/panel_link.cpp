#include "panel/panel_link.h"

#include <cstdio>

#include "platform/net/winsock_errors.h"

namespace {

// Pieces of the status text are formatted in a buffer of this size, and the
// system's text is cut to one less.
constexpr std::size_t kWorkBufferSize = 300;

}  // namespace

const char* LinkTitle(LinkLevel level) {
  switch (level) {
    case LinkLevel::Partial:
      return "Kelvo & score (partially connected)";
    case LinkLevel::Full:
      return "Kelvo & score (full connected)";
    case LinkLevel::None:
      break;
  }
  return "Kelvo & score (not connected)";
}

PanelLink::PanelLink(const PanelConfig& config, const MatchState& match,
                     std::chrono::milliseconds resolverPass)
    : m_config(config), m_match(match) {
  for (std::size_t i = 0; i < m_sockets.size(); ++i) {
    m_sockets[i] = std::make_unique<ClientSocket>(m_fields[i], m_packet);
  }
  m_resolver = std::make_unique<ResolverThread>(m_config, m_fields, resolverPass);
}

PanelLink::~PanelLink() {
  // The resolver first: after Stop it touches neither the fields nor the
  // configuration, even if it is left inside a look-up.
  m_resolver->Stop();
}

void PanelLink::StartResolver() {
  m_resolver->Start([this] {
    QMetaObject::invokeMethod(
        &m_gui,
        [this] {
          // A configuration change that began meanwhile connects nothing: the
          // check connects after it.
          if (ResolverState() == ResolverControl::Run) {
            ReconnectAll();
          }
        },
        Qt::QueuedConnection);
  });
}

PanelLink::Suspension::Suspension(PanelLink& link) : m_link(link) {
  m_link.HoldResolver();
  m_link.CloseAllSockets();
}

PanelLink::Suspension::~Suspension() { m_link.ReleaseResolver(); }

void PanelLink::HoldResolver() { m_resolver->SetControl(ResolverControl::Hold); }

void PanelLink::ReleaseResolver() { m_resolver->SetControl(ResolverControl::Run); }

ResolverControl PanelLink::ResolverState() const { return m_resolver->Control(); }

void PanelLink::CloseAllSockets() {
  for (auto& socket : m_sockets) {
    if (socket->State() > ClientSocketState::Resolved) {
      socket->CloseToIdle();
    }
  }
}

void PanelLink::BroadcastState() {
  bool built = false;
  for (int panel = 0; panel < kPanelCount; ++panel) {
    if (!IsPanelEnabled(m_config.entries[panel])) {
      continue;
    }
    BuildStatePacket(m_match, m_packet);
    built = true;
    SendToPanel(panel);
  }
  if (built && m_packetObserver) {
    m_packetObserver(m_packet);
  }
}

void PanelLink::SendToPanel(int panel) {
  for (int slot = 0; slot < kSlotsPerPanel; ++slot) {
    ClientSocket& socket = Socket(SocketIndex(panel, slot));
    if (socket.State() == ClientSocketState::Connected) {
      // A refused or partly taken send changes nothing here: the socket keeps
      // the stream whole, and a broken connection shows as a close notification.
      (void)socket.Send(&m_packet, static_cast<int>(kStatePacketSize));
    }
  }
}

LinkLevel PanelLink::ComputeLinkLevel() const {
  int configured = 0;
  int connected = 0;
  ForEachConfiguredSlot(m_config, [&](int panel, int slot, const PanelEntry&) {
    ++configured;
    if (Socket(SocketIndex(panel, slot)).State() == ClientSocketState::Connected) {
      ++connected;
    }
  });
  if (configured == 0 || connected == 0) {
    return LinkLevel::None;
  }
  return connected >= configured ? LinkLevel::Full : LinkLevel::Partial;
}

SlotSet PanelLink::Slots() const {
  SlotSet seen;
  ForEachConfiguredSlot(m_config, [&](int panel, int slot, const PanelEntry&) {
    const int index = SocketIndex(panel, slot);
    const auto bit = static_cast<uint16_t>(1U << index);
    seen.configured |= bit;
    if (Socket(index).State() == ClientSocketState::Connected) seen.connected |= bit;
  });
  return seen;
}

void PanelLink::UpdateLinkStatus(LinkStatusView& view) {
  const LinkLevel level = ComputeLinkLevel();
  m_currentLevel = level;
  if (level != m_shownLevel) {
    view.ShowLinkLevel(level);
    m_shownLevel = level;
  }
  if (level != LinkLevel::Full) {
    ReconnectAll();
  }
}

void PanelLink::ReconnectAll() {
  ForEachConfiguredSlot(m_config, [&](int panel, int slot, const PanelEntry& entry) {
    Socket(SocketIndex(panel, slot)).TryConnect(entry.address, entry.portSlots[slot].port);
  });
}

void PanelLink::BuildLinkStatusText(std::string& text) const {
  char piece[kWorkBufferSize];
  ForEachConfiguredSlot(m_config, [&](int panel, int slot, const PanelEntry& entry) {
    const ClientSocket& socket = Socket(SocketIndex(panel, slot));
    if (!text.empty() && text.back() != '\n') {
      text += "\r\n";
    }
    // Before the resolver or the sweep has recorded anything on the socket, the
    // entry shows what they are about to record: the panel's address and the
    // slot's port.
    const char* address = socket.Address();
    uint32_t port = socket.Port();
    if (address == nullptr) {
      address = entry.address;
      port = entry.portSlots[slot].port;
    }
    std::snprintf(piece, sizeof piece, "%.*s:%u  ", static_cast<int>(kAddressSize), address, port);
    text += piece;
    if (socket.State() == ClientSocketState::Connected) {
      text += "* OK connected *";
      return;
    }
    const uint32_t error = socket.LastError();
    std::snprintf(piece, sizeof piece, "Err: %u  ", error);
    text += piece;
    text += SystemErrorText(error).substr(0, kWorkBufferSize - 1);
  });
}
