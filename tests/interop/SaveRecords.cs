// The save record classes with the same names, fields and field order as the game's, compiled
// into a library named Assembly-CSharp so BinaryFormatter writes and expects the same library.
using System;
using System.Collections.Generic;

[Serializable]
public class LocalData
{
    public int SaveNameID;
}

[Serializable]
public class LocalRoleData : LocalData
{
    public int BodyColor;
    public string HairColor;
    public string NickName;
    public List<int> roleData;
}

public enum RoomMoveType
{
    Body = 1,
    Bg = 2,
    Decorate = 3,
    Chat = 4,
    Word = 5
}

[Serializable]
public class LocalRoomDataItem : LocalData
{
    public float posX;
    public float posY;
    public RoomMoveType type;
    public int ID;
    public string Text;
}

[Serializable]
public class LocalRoomData : LocalData
{
    public int BGID;
    public List<LocalRoomDataItem> localRoomDataItems = new List<LocalRoomDataItem>();
}
