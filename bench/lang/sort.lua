local i, s, l = 0, 12345, {}
while i < 100000 do
  s = (s * 1103515245 + 12345) % 2147483648
  l[#l + 1] = s
  i = i + 1
end
table.sort(l)
print(#l)
