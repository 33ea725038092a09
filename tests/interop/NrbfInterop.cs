// Counterpart of the save file interop test, run under Mono with BinaryFormatter.
//   echo DIR   reads every DIR/*.data, writes what it read to NAME.txt and serializes it again
//              to NAME.out
//   write DIR  writes sample saves DIR/NAME.data with what they hold in NAME.txt
// The text form is shared with the C++ side: strings as hex UTF-8, floats as their bits.
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

static class Interop
{
    static string Str(string s)
    {
        if (s == null) return "null";
        var sb = new StringBuilder("s:");
        foreach (byte b in Encoding.UTF8.GetBytes(s)) sb.Append(b.ToString("x2"));
        return sb.ToString();
    }

    static string Bits(float f)
    {
        return BitConverter.ToUInt32(BitConverter.GetBytes(f), 0).ToString("x8");
    }

    static string ListHead<T>(List<T> list)
    {
        var version = typeof(List<T>).GetField("_version", BindingFlags.NonPublic | BindingFlags.Instance);
        return "list count=" + list.Count + " capacity=" + list.Capacity + " version=" + version.GetValue(list);
    }

    static string Dump(object o)
    {
        var sb = new StringBuilder();
        var role = o as LocalRoleData;
        var room = o as LocalRoomData;
        if (role != null)
        {
            sb.Append("LocalRoleData\n");
            sb.Append("BodyColor=" + role.BodyColor + "\n");
            sb.Append("HairColor=" + Str(role.HairColor) + "\n");
            sb.Append("NickName=" + Str(role.NickName) + "\n");
            if (role.roleData == null)
                sb.Append("roleData=null\n");
            else
                sb.Append("roleData=" + ListHead(role.roleData) + " [" + string.Join(",", role.roleData) + "]\n");
            sb.Append("SaveNameID=" + role.SaveNameID + "\n");
        }
        else if (room != null)
        {
            sb.Append("LocalRoomData\n");
            sb.Append("BGID=" + room.BGID + "\n");
            if (room.localRoomDataItems == null)
            {
                sb.Append("localRoomDataItems=null\n");
            }
            else
            {
                sb.Append("localRoomDataItems=" + ListHead(room.localRoomDataItems) + "\n");
                foreach (var item in room.localRoomDataItems)
                {
                    if (item == null) { sb.Append("item null\n"); continue; }
                    sb.Append("item posX=" + Bits(item.posX) + " posY=" + Bits(item.posY) + " type=" + (int)item.type +
                              " ID=" + item.ID + " Text=" + Str(item.Text) + " SaveNameID=" + item.SaveNameID + "\n");
                }
            }
            sb.Append("SaveNameID=" + room.SaveNameID + "\n");
        }
        else
        {
            sb.Append("unexpected " + (o == null ? "null" : o.GetType().FullName) + "\n");
        }
        return sb.ToString();
    }

    static void Save(string dir, string name, object o, FormatterTypeStyle style)
    {
        var bf = new BinaryFormatter();
        bf.TypeFormat = style;
        using (var f = File.Create(Path.Combine(dir, name + ".data"))) bf.Serialize(f, o);
        File.WriteAllText(Path.Combine(dir, name + ".txt"), Dump(o));
    }

    static void Save(string dir, string name, object o)
    {
        Save(dir, name, o, FormatterTypeStyle.TypesAlways);
    }

    static LocalRoomDataItem Item(RoomMoveType type, float x, float y, int id, string text, int save)
    {
        return new LocalRoomDataItem { type = type, posX = x, posY = y, ID = id, Text = text, SaveNameID = save };
    }

    static void Write(string dir)
    {
        Directory.CreateDirectory(dir);
        Save(dir, "role_nulls", new LocalRoleData { BodyColor = 0, SaveNameID = 1 });

        var unicode = new LocalRoleData { BodyColor = 5, HairColor = "a1B2c3", NickName = "Zoë 小明 🎀 Ünïcødé", SaveNameID = 2 };
        unicode.roleData = new List<int>(10);
        unicode.roleData.Add(101);
        unicode.roleData.Add(-7);
        unicode.roleData.Add(int.MaxValue);
        Save(dir, "role_unicode", unicode);
        Save(dir, "role_unicode_untyped", unicode, FormatterTypeStyle.TypesWhenNeeded);

        Save(dir, "role_empty_list", new LocalRoleData { HairColor = "", NickName = "", roleData = new List<int>(), SaveNameID = 3 });

        var large = new LocalRoleData { HairColor = "000000", NickName = new string('n', 300), roleData = new List<int>(), SaveNameID = 4 };
        for (int i = 0; i < 1000; i++) large.roleData.Add(i * 3);
        Save(dir, "role_large", large);

        var removed = new LocalRoleData { HairColor = "FFFFFF", NickName = "R", roleData = new List<int> { 1, 2, 3, 4, 5 }, SaveNameID = 5 };
        removed.roleData.RemoveAt(1);
        removed.roleData.Remove(5);
        Save(dir, "role_removed", removed);

        var kinds = new LocalRoomData { BGID = 3, SaveNameID = 0 };
        string bubble = "Hello, 世界 ✨";
        kinds.localRoomDataItems.Add(Item(RoomMoveType.Body, -120.5f, 33.25f, 0, null, 4));
        kinds.localRoomDataItems.Add(Item(RoomMoveType.Bg, 0f, 0f, 2001, null, 0));
        kinds.localRoomDataItems.Add(Item(RoomMoveType.Decorate, -0.0f, 1e30f, 3002, null, 0));
        kinds.localRoomDataItems.Add(Item(RoomMoveType.Chat, 10f, -10f, 4003, bubble, 0));
        kinds.localRoomDataItems.Add(Item(RoomMoveType.Word, 1.0e-3f, 99999f, 5004, null, 0));
        Save(dir, "room_all_kinds", kinds);
        Save(dir, "room_all_kinds_untyped", kinds, FormatterTypeStyle.TypesWhenNeeded);
        // The same text object twice: the second is written as a reference to the first.
        kinds.localRoomDataItems.Add(Item(RoomMoveType.Chat, 11f, -11f, 4003, bubble, 0));
        Save(dir, "room_shared_text", kinds);

        Save(dir, "room_empty", new LocalRoomData { BGID = 7 });
        Save(dir, "room_null_list", new LocalRoomData { BGID = 8, localRoomDataItems = null });

        var full = new LocalRoomData { BGID = 9 };
        for (int i = 0; i < 300; i++)
            full.localRoomDataItems.Add(Item((RoomMoveType)(1 + i % 5), i * 0.5f, -i, i, i % 5 == 3 ? "t" + i : null, i % 5 == 0 ? i : 0));
        Save(dir, "room_large", full);

        var exact = new LocalRoomData { BGID = 10 };
        exact.localRoomDataItems = new List<LocalRoomDataItem>(new[] { Item(RoomMoveType.Word, 1f, 2f, 5, null, 0) });
        Save(dir, "room_exact_capacity", exact);
    }

    static void Echo(string dir)
    {
        foreach (var path in Directory.GetFiles(dir, "*.data"))
        {
            string stem = Path.Combine(dir, Path.GetFileNameWithoutExtension(path));
            try
            {
                object o;
                using (var f = File.OpenRead(path)) o = new BinaryFormatter().Deserialize(f);
                File.WriteAllText(stem + ".txt", Dump(o));
                using (var f = File.Create(stem + ".out")) new BinaryFormatter().Serialize(f, o);
            }
            catch (Exception e)
            {
                File.WriteAllText(stem + ".txt", "ERROR " + e.GetType().Name + ": " + e.Message + "\n");
            }
        }
    }

    static int Main(string[] args)
    {
        if (args.Length == 2 && args[0] == "write") { Write(args[1]); return 0; }
        if (args.Length == 2 && args[0] == "echo") { Echo(args[1]); return 0; }
        Console.Error.WriteLine("usage: interop.exe write DIR | echo DIR");
        return 2;
    }
}
