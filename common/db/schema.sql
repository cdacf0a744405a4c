-- The configuration database of both programs, version 1.0.2.1.
-- One file for every table. Each section starts with an "@file" marker line; the build turns each
-- section into an empty database of that name (Database.mdb.tmp, SystemLog.mdb.tmp),
-- keyed with the DatabasePassword setting. When a table changes, change the version in
-- BasicDefault.sDBVer and in PRAGMA user_version below, so older files are converted.
-- Flags are stored as 1 (true) and 0 (false). SQLite of the engine is 3.15: keep to its SQL.

-- @file Database.mdb
PRAGMA user_version = 1021;

-- System defaults: one row.
CREATE TABLE "BasicDefault" (
    "iAlertPort" INTEGER,
    "sBrand" TEXT,
    "iDBCount" SMALLINT,
    "sDBVer" TEXT,
    "iHttpPort" INTEGER,
    "iLangCount" SMALLINT,
    "iLanguage" SMALLINT,
    "iPollingTime" SMALLINT,
    "bRecycle" BOOLEAN DEFAULT 0,
    "iRTSPPort" INTEGER,
    "bStartup" BOOLEAN DEFAULT 0,
    "bStartupToHide" BOOLEAN DEFAULT 0,
    "sSystemIP" TEXT,
    "sSystemName" TEXT,
    "lReserveSpace" INTEGER,
    "iResolutionSum" SMALLINT,
    "iPreAlarmTime" SMALLINT,
    "iPostAlarmTime" SMALLINT,
    "sCpu" TEXT,
    "iSyncTime" SMALLINT,
    "iVideoWallStyle" SMALLINT,
    "iSnapCount" SMALLINT
);

-- Recorders and their channels: one row per configured channel (iKDT_Num 1-16, iSub_Channel 1-64).
CREATE TABLE "KDT" (
    "iKDT_Num" SMALLINT,
    "sKDT_Name" TEXT,
    "sKDT_IP" TEXT,
    "sKDT_Brand" TEXT,
    "iKDT_HttpPort" INTEGER,
    "iKDT_VideoPort" INTEGER,
    "sKDT_UserName" TEXT,
    "sKDT_Password" TEXT,
    "iKDT_Maxchannel" SMALLINT,
    "sKDT_DeviceType" TEXT,
    "sKDT_DeviceTypeSource" TEXT,
    "sKDT_DisplayDeviceType" TEXT,
    "bKDT_N_EventSupport" BOOLEAN DEFAULT 0,
    "bKDT_Pro20Support" BOOLEAN DEFAULT 0,
    "iKDT_SummerTime" SMALLINT,
    "iKDT_TimeZoneNum" SMALLINT,
    "bKDT_CEventSupport" BOOLEAN DEFAULT 0,
    "sKDT_Version" TEXT,
    "iKDT_ValidCH" SMALLINT,
    "iSub_Channel" SMALLINT,
    "iSub_ChannelID" SMALLINT,
    "sSub_CH_Name" TEXT,
    "sSub_CH_IP" TEXT,
    "iSub_CH_HttpPort" INTEGER,
    "sSub_CH_UserName" TEXT,
    "sSub_CH_Password" TEXT,
    "iSub_CH_Brand" SMALLINT,
    "sSub_CH_VideoFormat" TEXT,
    "sSub_CH_Resolution" TEXT,
    "iSub_CH_VideoID" SMALLINT,
    "bSub_CH_PTZ" BOOLEAN DEFAULT 0,
    "sSub_CH_PTZCap" TEXT,
    "iSub_CH_Audio" SMALLINT,
    "bEventSet" BOOLEAN DEFAULT 0,
    "lSub_CH_IntelligentID" INTEGER,
    "bSub_CH_Cam_MD_Enabled" BOOLEAN DEFAULT 0,
    "sSub_CH_MD_FishEyeModeList" TEXT,
    "sSub_CH_Preset1" TEXT,
    "sSub_CH_Preset2" TEXT,
    "sSub_CH_Preset3" TEXT,
    "sSub_CH_Preset4" TEXT,
    "sSub_CH_Preset5" TEXT,
    "sSub_CH_Preset6" TEXT,
    "sSub_CH_Preset7" TEXT,
    "sSub_CH_Preset8" TEXT,
    "iCH_MultiStream" SMALLINT,
    "iCH_FPS" SMALLINT,
    "iCH_Quality" SMALLINT,
    "iCH_Rotation" SMALLINT,
    "iCH_RateCtrl" SMALLINT,
    "iCH_BitRate" SMALLINT,
    "sCH_ResolutionList" TEXT,
    "sCH_FMTList" TEXT,
    "iCH_GOP" SMALLINT,
    "sCH_FPS_Range" TEXT,
    "sCH_Quality_Range" TEXT,
    "sCH_RateCtrl_Range" TEXT,
    "sCH_BitRate_Range" TEXT,
    "sCH_Relativeformat" TEXT,
    "sCH_FPS_Customer" TEXT,
    "sCH_FPS_List_Customer" TEXT,
    "sCH_PTZ_Speed_Range" TEXT,
    "sCH_PTZ_PanTilt_Range" TEXT,
    "iCH_PTZ_MoveContCap" SMALLINT,
    "iCH_PTZ_ZoomContCap" SMALLINT,
    "iCH_PTZ_FocusContCap" SMALLINT,
    "iCH_PTZ_IrisContCap" SMALLINT,
    "sCH_Onvif_Quality" TEXT,
    "sCH_Onvif_JPEG_FPS" TEXT,
    "sCH_Onvif_MPEG_FPS" TEXT,
    "sCH_Onvif_H264_FPS" TEXT,
    "sCH_Onvif_JPEG_Resolution" TEXT,
    "sCH_Onvif_MPEG_Resolution" TEXT,
    "sCH_Onvif_H264_Resolution" TEXT,
    "iSub_CH_VideoIDCount" SMALLINT,
    "iKDTId" SMALLINT,
    "iPower" SMALLINT,
    "bCH_Pro_ABS" BOOLEAN DEFAULT 0,
    "bCH_Pro_SetPreset" BOOLEAN DEFAULT 0,
    "iCH_Pro_SyncPreset" SMALLINT,
    "iCH_Pro_AutoPanMode" SMALLINT,
    "sCH_Pro_Mac" TEXT,
    "sCH_Pro_Model" TEXT,
    "lCH_Pro_RTPSPort" INTEGER,
    "sCH_Pro_AudioType" TEXT,
    "sCH_Pro_LensModeList" TEXT,
    "sCH_Pro_LensMode" TEXT,
    "sCH_Pro_LeftDisplayModeList" TEXT,
    "sCH_Pro_LeftDisplayMode" TEXT,
    "sCH_Pro_RightDisplayModeList" TEXT,
    "sCH_Pro_RightDisplayMode" TEXT,
    "sCH_Pro_ResolutionList" TEXT,
    "sCH_Pro_FMT" TEXT,
    "sCH_Pro_Resolution" TEXT,
    "sCH_Pro_GOPCap" TEXT,
    "sCH_Pro_GOP" TEXT,
    "sCH_Pro_RateControlCap" TEXT,
    "sCH_Pro_RateControl" TEXT,
    "sCH_Pro_FrameRate" TEXT,
    "sCH_Pro_Quality" TEXT,
    "sCH_Pro_BitRate" TEXT,
    "sCH_Pro_QualityUpper" TEXT,
    "sCH_Pro_QualityLower" TEXT,
    "sCH_Pro_FPSUpper" TEXT,
    "sCH_Pro_FPSLower" TEXT,
    "sCH_Pro_BPSUpper" TEXT,
    "sCH_Pro_BPSLower" TEXT
);

CREATE INDEX "KDT_Slot" ON "KDT" ("iKDT_Num", "iSub_Channel");

-- User accounts. sPSWD holds a salted hash ($argon2id$...), never the password.
CREATE TABLE "UserData" (
    "sUser" TEXT,
    "sPSWD" TEXT,
    "bEnable" BOOLEAN DEFAULT 0,
    "sCorp" TEXT,
    "sPhone" TEXT,
    "sMainEmail" TEXT,
    "sSubEmail" TEXT,
    "sMobile" TEXT,
    "sPhoto" TEXT,
    "iGroup" SMALLINT
);

-- The seven user groups.
CREATE TABLE "GroupPrivilege" (
    "GroupID" SMALLINT,
    "Name" TEXT,
    "Setting" SMALLINT,
    "Export" SMALLINT,
    "KDVControl" SMALLINT,
    "Live" SMALLINT,
    "Live_all" SMALLINT
);

-- Channel rights of a group on one recorder: "<all-flag>:<v0>,<v1>,..." (live 8, PTZ 4, playback 2, audio 1).
CREATE TABLE "NVRPrivilege" (
    "GroupID" SMALLINT,
    "NVRID" SMALLINT,
    "CHPrivilege" TEXT
);

-- Notification servers: three rows, aID 1-3.
CREATE TABLE "ListenServer" (
    "aID" INTEGER,
    "sMailFrom" TEXT,
    "sMailServer" TEXT,
    "lMailPort" INTEGER,
    "sMailUser" TEXT,
    "sMailPassword" TEXT,
    "sMailName" TEXT,
    "sMailReceipt" TEXT,
    "sFTPserverIP" TEXT,
    "iFTPPort" INTEGER,
    "sFTPUser" TEXT,
    "sFTPPassword" TEXT,
    "sFTPPath" TEXT,
    "sAlertIP" TEXT,
    "iAlertPort" INTEGER,
    "sAlertUser" TEXT,
    "sAlertPassword" TEXT,
    "sAlertText" TEXT,
    "sWaringName" TEXT,
    "sWarningPath" TEXT
);

-- Event handling: one row.
CREATE TABLE "EventHandling" (
    "bSystemStartup" BOOLEAN DEFAULT 0,
    "bConfigModify" BOOLEAN DEFAULT 0,
    "bSoftTrigger" BOOLEAN DEFAULT 0,
    "bNVRTrigger" BOOLEAN DEFAULT 0,
    "bTriActMail" BOOLEAN DEFAULT 0,
    "bTriActFTP" BOOLEAN DEFAULT 0,
    "bTriActSound" BOOLEAN DEFAULT 0,
    "bTriActHttpMsg" BOOLEAN DEFAULT 0,
    "strMailAddress" TEXT,
    "strFTPUploadPath" TEXT,
    "strHttpMsgContent" TEXT,
    "strContentMsg" TEXT,
    "bAttachSnapshot" BOOLEAN DEFAULT 0
);

-- Recorder events.
CREATE TABLE "EventLog" (
    "TimeStamp" INTEGER,
    "KDT" SMALLINT,
    "bSync" BOOLEAN DEFAULT 0,
    "bReset" BOOLEAN DEFAULT 0
);

-- Event triggers, visited in SN order.
CREATE TABLE "EventTrigger" (
    "SN" INTEGER
);

-- Monitor of each window kind: one row.
CREATE TABLE "ScreenLayout" (
    "Form_MainViewer" SMALLINT,
    "Form_EventMonitor" SMALLINT,
    "Form_EMapView" SMALLINT,
    "Form_PlayBack" SMALLINT,
    "Form_Console" SMALLINT,
    "Form_KDVConsole" SMALLINT,
    "Form_FullScreen" TEXT,
    "Form_VideoWall" TEXT
);

-- Named split layouts of each user.
CREATE TABLE "Pattern" (
    "iID" SMALLINT,
    "sOwner" TEXT,
    "iSplit" SMALLINT,
    "sCHSequence" TEXT,
    "sName" TEXT
);

-- Start-up choices, one row per user (sOwner).
CREATE TABLE "DefaultStart" (
    "sOwner" TEXT,
    "bFixStart" BOOLEAN DEFAULT 0,
    "bSEQStart" BOOLEAN DEFAULT 0,
    "bEventNotify" BOOLEAN DEFAULT 0,
    "bSearchNotify" BOOLEAN DEFAULT 0,
    "iStartSplit" SMALLINT,
    "iLastSplit" SMALLINT,
    "MVChannel" TEXT,
    "sStartPatternName" TEXT,
    "iSEQMode" SMALLINT,
    "iSEQTime" SMALLINT,
    "sSEQKDTList" TEXT,
    "sSEQPatternList" TEXT,
    "iForm_MainViewer" SMALLINT,
    "iForm_EventMonitor" SMALLINT,
    "iForm_EMapView" SMALLINT,
    "iForm_PlayBack" SMALLINT,
    "iForm_Console" SMALLINT,
    "iForm_KDVConsole" SMALLINT,
    "iFixDisplayMode" SMALLINT,
    "sForm_FullScreen" TEXT
);

-- Full-screen windows, one row per user and window.
CREATE TABLE "FullScreen" (
    "sLoginUser" TEXT,
    "FullscreenIndex" SMALLINT,
    "iSplit" SMALLINT,
    "Channel" TEXT,
    "OSD_Display" TEXT,
    "OSD_Size" TEXT,
    "OSD_Color" TEXT
);

-- Full-screen sequences by channel, by recorder and by pattern.
CREATE TABLE "FullscreenSEQByChannel" (
    "ID" SMALLINT,
    "UserName" TEXT,
    "FullscreenID" SMALLINT,
    "DurationTime" SMALLINT,
    "DisplayMode" SMALLINT,
    "ChannelList" TEXT,
    "DisplayAll" BOOLEAN DEFAULT 0
);

CREATE TABLE "FullscreenSEQByNVR" (
    "ID" SMALLINT,
    "UserName" TEXT,
    "FullscreenID" SMALLINT,
    "DurationTime" SMALLINT,
    "NVRList" TEXT,
    "DisplayAll" BOOLEAN DEFAULT 0
);

CREATE TABLE "FullscreenSEQPattern" (
    "ID" SMALLINT,
    "UserName" TEXT,
    "FullscreenID" SMALLINT,
    "DurationTime" SMALLINT,
    "PatternList" TEXT,
    "DisplayAll" BOOLEAN DEFAULT 0
);

-- Video walls, one row per user and wall.
CREATE TABLE "VideoWall" (
    "sLoginUser" TEXT,
    "VideoWallIndex" SMALLINT,
    "iSplit" SMALLINT,
    "iLastSplit" SMALLINT,
    "Channel" TEXT,
    "sSEQPatternList" TEXT,
    "iDS_DisplayMode" SMALLINT,
    "iDS_FixDisplayMode" SMALLINT,
    "sDS_Pattern" TEXT,
    "sScreenPosition" TEXT,
    "iVideoWallPosition" SMALLINT
);

-- E-map groups and maps.
CREATE TABLE "EMapGroup" (
    "iMap_Type" SMALLINT,
    "iMap_ID" SMALLINT,
    "sName" TEXT,
    "sParent" TEXT,
    "dMapX" DOUBLE,
    "dMapY" DOUBLE,
    "dSMapX" DOUBLE,
    "dSMapY" DOUBLE,
    "dInfoX" DOUBLE,
    "dInfoY" DOUBLE,
    "iInfo_Position" SMALLINT,
    "sMap_Path" TEXT
);

-- Camera icons on e-maps.
CREATE TABLE "EMapIcon" (
    "iKDT" SMALLINT,
    "iChannel" SMALLINT,
    "sParent" TEXT,
    "dMapX" DOUBLE,
    "dMapY" DOUBLE,
    "dInfoX" DOUBLE,
    "dInfoY" DOUBLE,
    "iInfo_Position" SMALLINT
);

-- Client-side analytics, one row per analytics id (Channel 1-16).
CREATE TABLE "MotionSettings" (
    "Channel" INTEGER,
    "Enable" BOOLEAN DEFAULT 0,
    "Sensitivity" INTEGER DEFAULT 50,
    "AlarmInterval" INTEGER,
    "AlarmLevel" INTEGER,
    "History" INTEGER
);

CREATE TABLE "MaliciousAttackSettings" (
    "Channel" INTEGER,
    "Enable" BOOLEAN DEFAULT 0,
    "Sensitivity" INTEGER DEFAULT 50,
    "AlarmInterval" INTEGER,
    "AlarmLevel" INTEGER,
    "Period" INTEGER
);

CREATE TABLE "ObjectLossSettings" (
    "Channel" INTEGER,
    "Enable" BOOLEAN DEFAULT 0,
    "Sensitivity" INTEGER DEFAULT 50,
    "AlarmInterval" INTEGER,
    "AlarmLevel" INTEGER,
    "Period" INTEGER
);

CREATE TABLE "TripwireSettings" (
    "Channel" INTEGER,
    "Enable" BOOLEAN DEFAULT 0,
    "Sensitivity" INTEGER DEFAULT 50,
    "AlarmInterval" INTEGER
);

-- Motion grid: 24 rows of 32 cells ("1" inside, "0" outside).
CREATE TABLE "MotionROI" (
    "Channel" INTEGER,
    "Width" INTEGER DEFAULT 352,
    "Height" INTEGER DEFAULT 240,
    "ROI_00" TEXT,
    "ROI_01" TEXT,
    "ROI_02" TEXT,
    "ROI_03" TEXT,
    "ROI_04" TEXT,
    "ROI_05" TEXT,
    "ROI_06" TEXT,
    "ROI_07" TEXT,
    "ROI_08" TEXT,
    "ROI_09" TEXT,
    "ROI_10" TEXT,
    "ROI_11" TEXT,
    "ROI_12" TEXT,
    "ROI_13" TEXT,
    "ROI_14" TEXT,
    "ROI_15" TEXT,
    "ROI_16" TEXT,
    "ROI_17" TEXT,
    "ROI_18" TEXT,
    "ROI_19" TEXT,
    "ROI_20" TEXT,
    "ROI_21" TEXT,
    "ROI_22" TEXT,
    "ROI_23" TEXT
);

CREATE TABLE "ObjectLossROI" (
    "Channel" INTEGER,
    "ID" SMALLINT,
    "Width" INTEGER,
    "Height" INTEGER,
    "LeftTopX" INTEGER,
    "LeftTopY" INTEGER,
    "RightBottomX" INTEGER,
    "RightBottomY" INTEGER
);

CREATE TABLE "TripwireLine" (
    "Channel" INTEGER,
    "ID" SMALLINT,
    "Width" INTEGER,
    "Height" INTEGER,
    "LeftTopX" INTEGER,
    "LeftTopY" INTEGER,
    "RightBottomX" INTEGER,
    "RightBottomY" INTEGER,
    "Direction" INTEGER
);

-- Decoder units.
CREATE TABLE "KDV" (
    "iKDVIndex" SMALLINT,
    "sIP" TEXT,
    "sDevicetype" TEXT,
    "lHttpPort" INTEGER,
    "lStreamingPort" INTEGER,
    "sUserName" TEXT,
    "sPassword" TEXT,
    "sBrand" TEXT,
    "sModel" TEXT,
    "sVersion" TEXT,
    "sDeviceName" TEXT,
    "iMaxChSupport" SMALLINT,
    "iTimeZone" SMALLINT,
    "iSummerTime" SMALLINT,
    "sKDVScreen" TEXT,
    "sKDVScreen2" TEXT
);

-- Decoder channels that have a camera.
CREATE TABLE "KDV_CH" (
    "iKDVIndex" SMALLINT,
    "iCamCH" SMALLINT,
    "sCamName" TEXT,
    "sCamIP" TEXT,
    "lCamHttpPort" INTEGER,
    "iCamNVRID" SMALLINT,
    "iCamNVRCH" SMALLINT,
    "iCamAudio" SMALLINT,
    "iCamCapPTZ" SMALLINT,
    "iCamCapPTZSpeedUpper" SMALLINT,
    "iCamCapPTZSpeedLower" SMALLINT,
    "iCamCapPTZSpeedStep" SMALLINT,
    "iCamCapPTZAutoPan" SMALLINT,
    "iCamCapPTZMove" SMALLINT,
    "iCamCapPTZZoom" SMALLINT,
    "iCamCapPTZIris" SMALLINT,
    "iCamCapPTZFocus" SMALLINT,
    "iCamCapPTZMoveCont" SMALLINT,
    "iCamCapPTZZoomCont" SMALLINT,
    "iCamCapPTZIrisCont" SMALLINT,
    "iCamCapPTZFocusCont" SMALLINT,
    "iCamCapAudioIn" SMALLINT,
    "iCamCapAudioOut" SMALLINT,
    "sCamLensMode" TEXT,
    "sCamLeftDisplayMode" TEXT,
    "sCamRightDisplayMode" TEXT,
    "sCamAudioOutFMT" TEXT,
    "iCamAudioOutSampleRate" SMALLINT,
    "iCamAudioOutChannel" SMALLINT,
    "iCamAudioOutLength" SMALLINT,
    "sCamModeList4FishEye" TEXT,
    "sCamMode4FishEye" TEXT,
    "sCamModeCapList4FishEye" TEXT,
    "iCamMultiEnable" SMALLINT,
    "iCamMultiNum" SMALLINT,
    "iCamMultiDynamicEnable" SMALLINT,
    "sCamVideoList" TEXT
);

-- Decoder window patterns.
CREATE TABLE "KDV_Pattern" (
    "sOwner" TEXT,
    "iKDVIndex" SMALLINT,
    "iScreenIndex" SMALLINT,
    "iID" SMALLINT,
    "iSplit" SMALLINT,
    "sName" TEXT,
    "sCHList" TEXT
);

-- Recorder account book.
CREATE TABLE "NVRAccount" (
    "iIndex" SMALLINT,
    "sUser" TEXT,
    "sPass" TEXT
);

-- The login the recorder detection's login check uses for an empty user name or password.
CREATE TABLE "NVRDefaultLogin" (
    "sUser" TEXT,
    "sPass" TEXT
);

-- Saved window states.
CREATE TABLE "FormExistRec" (
    "Formname" TEXT,
    "Param1" INTEGER
);

-- Recording index of a recorder: finished hours (RecData) and pending ones (RecDataNoFinished).
CREATE TABLE "RecData0001" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0001_Key" ON "RecData0001" ("CH", "lBeginTime");

CREATE TABLE "RecData0002" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0002_Key" ON "RecData0002" ("CH", "lBeginTime");

CREATE TABLE "RecData0003" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0003_Key" ON "RecData0003" ("CH", "lBeginTime");

CREATE TABLE "RecData0004" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0004_Key" ON "RecData0004" ("CH", "lBeginTime");

CREATE TABLE "RecData0005" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0005_Key" ON "RecData0005" ("CH", "lBeginTime");

CREATE TABLE "RecData0006" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0006_Key" ON "RecData0006" ("CH", "lBeginTime");

CREATE TABLE "RecData0007" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0007_Key" ON "RecData0007" ("CH", "lBeginTime");

CREATE TABLE "RecData0008" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0008_Key" ON "RecData0008" ("CH", "lBeginTime");

CREATE TABLE "RecData0009" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0009_Key" ON "RecData0009" ("CH", "lBeginTime");

CREATE TABLE "RecData0010" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0010_Key" ON "RecData0010" ("CH", "lBeginTime");

CREATE TABLE "RecData0011" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0011_Key" ON "RecData0011" ("CH", "lBeginTime");

CREATE TABLE "RecData0012" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0012_Key" ON "RecData0012" ("CH", "lBeginTime");

CREATE TABLE "RecData0013" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0013_Key" ON "RecData0013" ("CH", "lBeginTime");

CREATE TABLE "RecData0014" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0014_Key" ON "RecData0014" ("CH", "lBeginTime");

CREATE TABLE "RecData0015" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0015_Key" ON "RecData0015" ("CH", "lBeginTime");

CREATE TABLE "RecData0016" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecData0016_Key" ON "RecData0016" ("CH", "lBeginTime");

-- Recording index of a recorder: finished hours (RecData) and pending ones (RecDataNoFinished).
CREATE TABLE "RecDataNoFinished0001" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0001_Key" ON "RecDataNoFinished0001" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0002" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0002_Key" ON "RecDataNoFinished0002" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0003" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0003_Key" ON "RecDataNoFinished0003" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0004" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0004_Key" ON "RecDataNoFinished0004" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0005" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0005_Key" ON "RecDataNoFinished0005" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0006" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0006_Key" ON "RecDataNoFinished0006" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0007" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0007_Key" ON "RecDataNoFinished0007" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0008" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0008_Key" ON "RecDataNoFinished0008" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0009" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0009_Key" ON "RecDataNoFinished0009" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0010" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0010_Key" ON "RecDataNoFinished0010" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0011" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0011_Key" ON "RecDataNoFinished0011" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0012" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0012_Key" ON "RecDataNoFinished0012" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0013" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0013_Key" ON "RecDataNoFinished0013" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0014" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0014_Key" ON "RecDataNoFinished0014" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0015" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0015_Key" ON "RecDataNoFinished0015" ("CH", "lBeginTime");

CREATE TABLE "RecDataNoFinished0016" (
    "CH" SMALLINT,
    "lBeginTime" INTEGER,
    "lEndTime" INTEGER,
    "Rec" TEXT,
    "lReturnTime" INTEGER,
    "TimeUTC" TEXT
);

CREATE INDEX "RecDataNoFinished0016_Key" ON "RecDataNoFinished0016" ("CH", "lBeginTime");
-- Default rows of a new installation.
INSERT INTO "BasicDefault" ("iAlertPort", "sBrand", "iDBCount", "sDBVer", "iHttpPort", "iLangCount", "iLanguage",
    "iPollingTime", "bRecycle", "iRTSPPort", "bStartup", "bStartupToHide", "sSystemIP", "sSystemName", "lReserveSpace",
    "iResolutionSum", "iPreAlarmTime", "iPostAlarmTime", "sCpu", "iSyncTime", "iVideoWallStyle", "iSnapCount")
VALUES (5000, 'Drumvane', 0, '1.0.2.1', 80, 14, 0, 5, 1, 554, 0, 0, '', 'Tarvex', 0, 0, 5, 5, '', 60, 0, 1);

INSERT INTO "NVRDefaultLogin" ("sUser", "sPass") VALUES ('kovel', 'kovel');
INSERT INTO "ListenServer" ("aID", "lMailPort", "iFTPPort", "iAlertPort") VALUES (1, 25, 21, 5000);
INSERT INTO "ListenServer" ("aID", "lMailPort", "iFTPPort", "iAlertPort") VALUES (2, 25, 21, 5000);
INSERT INTO "ListenServer" ("aID", "lMailPort", "iFTPPort", "iAlertPort") VALUES (3, 25, 21, 5000);

-- Group 1 holds every right, so that a station without users can be used at once.
INSERT INTO "GroupPrivilege" VALUES (1, 'Administrator', 1, 1, 1, 1, 1);
INSERT INTO "GroupPrivilege" VALUES (2, 'Group2', 0, 0, 0, 1, 0);
INSERT INTO "GroupPrivilege" VALUES (3, 'Group3', 0, 0, 0, 1, 0);
INSERT INTO "GroupPrivilege" VALUES (4, 'Group4', 0, 0, 0, 1, 0);
INSERT INTO "GroupPrivilege" VALUES (5, 'Group5', 0, 0, 0, 1, 0);
INSERT INTO "GroupPrivilege" VALUES (6, 'Group6', 0, 0, 0, 1, 0);
INSERT INTO "GroupPrivilege" VALUES (7, 'Group7', 0, 0, 0, 1, 0);

INSERT INTO "EventHandling" ("bSystemStartup", "bConfigModify", "bSoftTrigger", "bNVRTrigger", "bTriActMail",
    "bTriActFTP", "bTriActSound", "bTriActHttpMsg", "strMailAddress", "strFTPUploadPath", "strHttpMsgContent",
    "strContentMsg", "bAttachSnapshot") VALUES (0, 0, 0, 0, 0, 0, 0, 0, '', '', '', '', 0);

INSERT INTO "ScreenLayout" VALUES (0, 0, 0, 0, 0, 0, '', '');

-- @file SystemLog.mdb
PRAGMA user_version = 1021;

-- Operator and system actions, appended by both programs.
CREATE TABLE "SystemLog" (
    "TimeStamp" INTEGER,
    "User" TEXT,
    "Description" TEXT
);
CREATE INDEX "SystemLog_Time" ON "SystemLog" ("TimeStamp");
