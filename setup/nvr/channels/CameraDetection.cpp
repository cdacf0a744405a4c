/*
 * Sends the camera probe for one channel through the recorder and reads the reply. DetectCgiCamera
 * chooses between probing by channel number and probing by address. It then splits a usable reply
 * into lines, a video id count and a capability read. GetRemoteConfig sends the XML detect
 * document and lets the loader store the result into the slot and its pro info.
 */
#include "setup/nvr/channels/CameraDetection.h"

#include "common/devicecmd/XmlTransport.h"
#include "setup/deviceproto/CameraDetect.h"
#include "setup/deviceproto/RecorderCgi.h"

namespace setup::nvr::channels {

namespace db = Module_DB_Access;

CgiDetection DetectCgiCamera(platform::quillon::Quillon& control, const db::KDTInfo& k, int ch,
    const CameraFields& f, const std::string& brandText, const ChannelTimeouts& t)
{
    const ModuleCGI::CgiTarget to { k.sKDT_IP, k.iKDT_HttpPort, k.sKDT_UserName, k.sKDT_Password };
    // An empty brand text is sent as "0".
    const std::string brand = brandText.empty() ? std::string("0") : brandText;
    // A port box that holds no number is sent as port 0.
    const int32_t port = Number(f[2]).value_or(0);
    CgiDetection d;
    // When the boxes match the stored camera, the by-channel request is used, with channel ch + 1
    // and the request timeout. Otherwise the by-address request is used, with its own detect
    // timeout.
    d.reply = FieldsEqualStored(f, k, ch)
        ? ModuleCGI::GetKDTCameraDetectByCH(
            control, to, f[1], port, f[3], f[4], static_cast<int16_t>(ch + 1), brand, t.request_s)
        : ModuleCGI::GetKDTCameraDetect(control, to, f[1], port, f[3], f[4], brand, t.detectByAddress_s);
    d.replied = profiles::ReplyUsable(d.reply);
    // An unusable reply returns with only the reply text set, so the caller can still show it.
    if (!d.replied)
        return d;
    d.lines = profiles::SplitLines(d.reply);
    d.videoIds = profiles::VideoIdCount(d.lines);
    d.read = profiles::ReadCapabilities(d.lines, f[1], k.sSub_CH_VideoFormat[static_cast<size_t>(ch)]);
    return d;
}

int32_t GetRemoteConfig(platform::quillon::Quillon& control, db::KDTInfo& k, db::KDTProInfo& pro, int ch,
    const CameraFields& f, int16_t videoNumber, const ChannelTimeouts& t)
{
    const std::string document
        = Module_XML::DetecRemoteChannelXML(f[1], Number(f[2]).value_or(0), f[3], f[4], videoNumber);
    const std::string reply = Module_PublicFunction::SendXMLWithTranmit(control, k.sKDT_IP, k.iKDT_HttpPort,
        k.sKDT_UserName, k.sKDT_Password, 1, document, 1, 1, t.xmlDetect_s);
    // An empty reply maps to kDetectNoDocument. Otherwise the loader's result is returned as it
    // is.
    if (reply.empty())
        return Module_XML::kDetectNoDocument;
    return Module_XML::Load_ChannelDetectInfo_XML(reply, k, pro, static_cast<int16_t>(ch));
}

} // namespace setup::nvr::channels
