/*
 * Demuxes a media file with libavformat and copies each packet of stream 0, with its key-frame
 * flag, in file order; a file that fails to open gives an empty list.
 */
#include "tools/simulator/media/PacketReader.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace simulator::media {

std::vector<Packet> readPackets(const std::filesystem::path& file)
{
    std::vector<Packet> out;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0)
        return out;
    AVPacket* pkt = av_packet_alloc();
    // Stops at the end of the file or at a read error, keeping the packets read so far; no packets
    // are read when the allocation failed.
    while (pkt && av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == 0) {
            Packet p;
            p.bytes.assign(pkt->data, pkt->data + pkt->size);
            p.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
            out.push_back(std::move(p));
        }
        // Unreferencing after each packet lets the single AVPacket be reused for the next read
        // without keeping its data.
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return out;
}

} // namespace simulator::media
