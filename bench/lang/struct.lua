-- Records: one built per turn, its members read back.
local s, i = 0, 0
while i < 200000 do
  local p = {x = i, y = 2, name = "p"}
  s = s + p.x + p.y
  i = i + 1
end
print(s)
