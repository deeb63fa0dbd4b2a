# Records: one built per turn, its members read back.
class Point:
    __slots__ = ("x", "y", "name")

    def __init__(self, x, y, name):
        self.x = x
        self.y = y
        self.name = name


s = 0
i = 0
while i < 200000:
    p = Point(i, 2, "p")
    s = s + p.x + p.y
    i = i + 1
print(s)
